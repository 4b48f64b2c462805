/*
 * Checks song leveling: the gain a song gets from a target loudness and its measured loudness, the
 * cap that keeps a lift under the true-peak ceiling, and when a deck takes a new gain. Table tests
 * try the pure functions LevelingGainDb and PeakSafeGainDb. The deck tests wire a SongLeveling to
 * the decks and songs of DeckFixture or a fresh DeckRig and connect it to the decks. They then
 * load, play, pause, cue, mute and turn down the fake players, reading the gain each player holds.
 * Across these tests a gain is taken at load, at the cue or in silence, and kept while the deck is
 * heard playing.
 */
#include "core/songleveling.h"
#include "deckfixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The gain is target minus loudness, held to plus or minus 12 dB: -14 - (-20) = 6, -14 - (-30) =
// 16 held to 12, and -14 - 0 = -14 held to -12. A missing target or a missing loudness gives 0.
TEST(LevelingGain, IsTargetLessLoudnessHeldToTwelveDbAndNothingWithoutBoth) {
  const struct {
    std::optional<double> target;
    std::optional<double> loudness;
    double gainDb;
  } cases[] = {
      {-14, -20, 6},          {-14, -8.5, -5.5},      {-23, -23, 0},
      {-14, -30, 12},         {-14, 0, -12},          {-8, -40, 12},
      {std::nullopt, -20, 0}, {-14, std::nullopt, 0}, {std::nullopt, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    // The failure message prints 999 for an absent value, so the failing row can be told apart.
    EXPECT_DOUBLE_EQ(LevelingGainDb(c.target, c.loudness), c.gainDb)
        << c.target.value_or(999) << " " << c.loudness.value_or(999);
  }
}

class SongLevelingTest : public DeckFixture {
protected:
  // Connecting in the constructor means each test's loads and transport presses already reach the
  // leveling.
  SongLevelingTest() { leveling.ConnectDecks(); }

  QString AddSongOfLoudness(const QString& title, std::optional<float> lufs) {
    const QString key = AddSong(title);
    SetLoudness(key, lufs);
    return key;
  }
  // Writes the record directly, as an analysis would. An absent value clears LoudnessKnown and
  // leaves 0 in the fields.
  void SetLoudness(const QString& key, std::optional<float> lufs) {
    // The key must be one this fixture added, because the record found is used without a null
    // check.
    SongRecord* song = songs.Find(SongIndexFromKey(key));
    song->LoudnessKnown = lufs.has_value();
    song->LoudnessLufs = lufs.value_or(0);
    song->TruePeakDbtp = lufs.value_or(0) + 8;  // a song's usual crest: no lift here reaches -1
  }
  void Play(int deck) {
    console.Transport().PlayButton(deck);
    // ASSERT ends the test here if the press did not start the player, so later gain checks can
    // rely on a running deck.
    ASSERT_EQ(Player(deck).State(), ServerPlayer::Running);
  }

  // Declared in the derived class, so it is built after DeckFixture's decks and songs, which it is
  // handed.
  SongLeveling leveling{decks, songs};
};

// With target -14, a song at -8 LUFS gets -14 - (-8) = -6. The gain is already set while the
// player is still opening the file.
TEST_F(SongLevelingTest, ALoadedSongHasItsGainBeforeItCanPlay) {
  leveling.SetTarget(-14);
  console.Transport().LoadSong(AddSongOfLoudness("loud", -8), kDeckA, DeckLoad::SongAndFile);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), -6);
  EXPECT_TRUE(playerA.Opening());
  console.Transport().LoadSong(AddSongOfLoudness("unknown", std::nullopt), kDeckB,
                               DeckLoad::SongAndFile);
  EXPECT_DOUBLE_EQ(playerB.Leveling(), 0);
}

TEST_F(SongLevelingTest, LoudnessFoundWhilePlayingWaitsPastAPauseUntilTheDeckIsSentToItsCue) {
  leveling.SetTarget(-14);
  const QString key = AddSongOfLoudness("not analysed yet", std::nullopt);
  LoadOpen(kDeckA, key);
  Play(kDeckA);
  // The loudness appears only after play has started. Refresh reports it, but the audible deck
  // keeps 0 through timer ticks, a pause, and play resumed from the same place. It takes -14 -
  // (-20) = 6 only at Cue.
  SetLoudness(key, -20);
  leveling.Refresh();
  playerA.RaiseTimer(1);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 0);
  console.Transport().PlayButton(kDeckA);  // pause
  playerA.RaiseTimer(1.1);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 0);
  Play(kDeckA);  // plays on from where it was heard
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 0);
  console.Transport().CueButton(kDeckA);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 6);
}

// Target -14 gives A -4 and B 6. At -18 the playing A keeps -4, while B at its cue becomes -18 -
// (-20) = 2. With the target off, B drops to 0 and A takes 0 once it ends. Later, with B playing
// and target -14, B keeps 0 while a new song on A gets -14 - (-17) = 3.
TEST_F(SongLevelingTest, ASettingChangedWhileOneDeckPlaysReachesTheOtherAtOnceAndItsNextSong) {
  leveling.SetTarget(-14);
  LoadOpen(kDeckA, AddSongOfLoudness("first", -10));
  LoadOpen(kDeckB, AddSongOfLoudness("waiting", -20));
  Play(kDeckA);
  leveling.SetTarget(-18);
  playerA.RaiseTimer(2);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), -4);  // still the gain it started with
  EXPECT_DOUBLE_EQ(playerB.Leveling(), 2);
  leveling.SetTarget(std::nullopt);  // off
  EXPECT_DOUBLE_EQ(playerA.Leveling(), -4);
  EXPECT_DOUBLE_EQ(playerB.Leveling(), 0);
  playerA.FinishPlaying();  // stops at its end; its Timer follows
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 0);
  Play(kDeckB);
  leveling.SetTarget(-14);
  console.Transport().LoadSong(AddSongOfLoudness("next", -17), kDeckA, DeckLoad::SongAndFile);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 3);
  EXPECT_DOUBLE_EQ(playerB.Leveling(), 0);
}

// Only a lift is limited. It may raise the peak to at most -1 dBTP, so it is held to -1 minus the
// peak and never below 0; a cut passes unchanged. For 6 dB with a peak of -4 the room is 3; with a
// peak of -0.3 the room is -0.7, giving 0.
TEST(PeakSafeGain, HoldsALiftUnderTheCeilingAndLeavesACut) {
  const struct {
    double gainDb;
    double truePeakDbtp;
    double safeDb;
  } cases[] = {
      {6, -10, 6},   {6, -4, 3}, {6, -1, 0},    {6, -0.3, 0},    {6, 0.5, 0},
      {-5, 0.5, -5}, {0, 0, 0},  {12, -30, 12}, {-12, -30, -12},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(PeakSafeGainDb(c.gainDb, c.truePeakDbtp), c.safeDb)
        << c.gainDb << " " << c.truePeakDbtp;
  }
}

// How a deck may stand when a gain for its song comes: a loudness found or the target changed.
// The gain is taken at once only at the deck's cue or while it cannot be heard, and a deck that
// plays on from where it was heard keeps the gain it was heard at.
TEST(SongLevelingDeckStates, AGainIsTakenAtTheCueOrInSilenceAndNeverAcrossAPause) {
  // Each state is tried twice: once with the gain caused by a new loudness, once by a new target.
  enum class Arrives { LoudnessFound, TargetChanged };
  const struct {
    const char* stands;
    // bring moves a freshly opened deck A into the state being tried.
    void (*bring)(DeckRig&);
    bool takenAtOnce;
  } cases[] = {
      {"opened at its cue", [](DeckRig&) {}, true},
      {"playing", [](DeckRig& rig) { rig.console.Transport().PlayButton(kDeckA); }, false},
      {"playing at silence",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         (void)rig.decks[kDeckA].TrySetVolumePosition(Deck::kVolumeMin);
       },
       true},
      {"playing muted",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.decks[kDeckA].SetMuted(true);
       },
       true},
      {"paused",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.console.Transport().PlayButton(kDeckA);
       },
       false},
      {"paused, then Cue",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.console.Transport().PlayButton(kDeckA);
         // A Cue press after a pause is expected not to count as being at the cue, unlike a Cue
         // press while playing.
         rig.console.Transport().CueButton(kDeckA);
       },
       false},
      {"paused and muted",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.console.Transport().PlayButton(kDeckA);
         rig.decks[kDeckA].SetMuted(true);
       },
       true},
      {"sent back to its cue while playing",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.console.Transport().CueButton(kDeckA);
       },
       true},
      {"run to the end of its file",
       [](DeckRig& rig) {
         rig.console.Transport().PlayButton(kDeckA);
         rig.playerA.FinishPlaying();
       },
       true},
  };
  for (const auto& c : cases) {
    for (const Arrives arrives : {Arrives::LoudnessFound, Arrives::TargetChanged}) {
      SCOPED_TRACE(std::string(c.stands) +
                   (arrives == Arrives::LoudnessFound ? ", loudness found" : ", target changed"));
      // A new rig and leveling for each round keep one case's gain from carrying into the next.
      DeckRig rig;
      SongLeveling leveling{rig.decks, rig.songs};
      leveling.ConnectDecks();
      const QString key = rig.AddSong("song");
      SongRecord& song = *rig.songs.Find(SongIndexFromKey(key));
      // At -20 LUFS with target -14 the gain is 6. A peak of -10 leaves 9 dB of room, so the peak
      // cap never trims it here.
      song.TruePeakDbtp = -10;
      song.LoudnessLufs = -20;
      // One half of the gain starts missing: for LoudnessFound the loudness is unknown, and for
      // TargetChanged the target is off. Either way, loading gives 0.
      song.LoudnessKnown = arrives == Arrives::TargetChanged;
      leveling.SetTarget(arrives == Arrives::TargetChanged ? std::nullopt
                                                           : std::optional<double>(-14));
      rig.LoadOpen(kDeckA, key);
      c.bring(rig);
      ASSERT_DOUBLE_EQ(rig.playerA.Leveling(), 0);

      if (arrives == Arrives::LoudnessFound) {
        song.LoudnessKnown = true;
        leveling.Refresh();
      } else {
        leveling.SetTarget(-14);
      }
      // 6 where the state lets the gain be taken now; otherwise the deck keeps the 0 it had.
      const double taken = c.takenAtOnce ? 6 : 0;
      EXPECT_DOUBLE_EQ(rig.playerA.Leveling(), taken);

      // Heard again and playing: the gain stays what it was when the deck was last heard.
      (void)rig.decks[kDeckA].TrySetVolumePosition(Deck::kVolumeStart);
      rig.decks[kDeckA].SetMuted(false);
      // Only a deck that is not running is started, so the play toggle does not pause a running
      // one.
      if (rig.playerA.State() != ServerPlayer::Running) {
        rig.console.Transport().PlayButton(kDeckA);
      }
      EXPECT_DOUBLE_EQ(rig.playerA.Leveling(), taken);
      // Falling silent lets it take the gain waiting for it.
      (void)rig.decks[kDeckA].TrySetVolumePosition(Deck::kVolumeMin);
      EXPECT_DOUBLE_EQ(rig.playerA.Leveling(), 6);
    }
  }
}

// The target wants -14 - (-24) = 10 dB, but a peak of -4.5 dBTP leaves only -1 - (-4.5) = 3.5 dB.
TEST_F(SongLevelingTest, ALiftKeepsTheTruePeakUnderMinusOneDbtp) {
  leveling.SetTarget(-14);
  const QString key = AddSongOfLoudness("quiet but peaky", -24);
  songs.Find(SongIndexFromKey(key))->TruePeakDbtp = -4.5;
  LoadOpen(kDeckA, key);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 3.5);
}

}  // namespace
