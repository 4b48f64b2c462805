#include "core/automix.h"

#include "deckfixture.h"
#include "library/playlistmodel.h"

#include <QRegularExpression>

#include <deque>
#include <map>
#include <optional>

namespace {

// Two decks, a playlist of displayed rows and automix over them. Time is stepped by hand: each
// step moves the playing deck's player to a position and runs one tick of tmrTimer.
struct AutomixRig : DeckRig {
  AutomixRig() {
    automix.SetRandomSource([this] {
      if (draws.empty()) {
        return 0.0;
      }
      const double r = draws.front();
      draws.pop_front();
      return r;
    });
    decks.LiveCrossfadeSeconds = 5;
  }

  // Plays the song on deck A from 0 (200 s long).
  void PlayOnA(int song, double duration = 200) {
    LoadOpen(kDeckA, RowKey(song), duration);
    console.Transport().PlayButton(kDeckA);
  }

  // Ticks every half second from `from` to `to` seconds on the deck; returns the first position
  // at which `happened` held after the tick, or nothing.
  std::optional<double> StepUntil(int deck, double from, double to,
                                  const std::function<bool()>& happened) {
    for (double at = from; at <= to; at += 0.5) {
      Player(deck).RaiseTimer(at);
      automix.Tick();
      if (happened()) {
        return at;
      }
    }
    return std::nullopt;
  }

  // "One" by Ann and "Two" by Bob in the playlist, Continue pressed, "One" playing on deck A.
  void ContinueFromFirstOfTwo() {
    first = AddRow("One", "Ann");
    second = AddRow("Two", "Bob");
    automix.SetMode(PlayMode::Continue);
    PlayOnA(first);
  }

  bool Loading(int deck, int song) const {
    return decks[deck].DeckSong == song && !decks[deck].DeckOpen;
  }

  // Plays on for `seconds` in half-second ticks: each running deck moves on (and finishes at its
  // end), automix ticks, then a deck whose song is loading opens with its length (`lengths`,
  // 200 s unless given).
  void Play(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      for (int deck : {kDeckA, kDeckB}) {
        FakeServerPlayer& player = Player(deck);
        if (player.State() != ServerPlayer::Running) {
          continue;
        }
        const double at = player.Position() + 0.5;
        at >= player.Duration() ? player.FinishPlaying() : player.RaiseTimer(at);
      }
      automix.Tick();
      for (int deck : {kDeckA, kDeckB}) {
        if (Player(deck).Opening()) {
          const auto length = lengths.find(decks[deck].DeckSong);
          Player(deck).CompleteOpen(length != lengths.end() ? length->second : 200);
        }
      }
    }
  }

  int Runs(const FakeServerPlayer& player) const {
    return static_cast<int>(player.Calls().filter(QRegularExpression("^Run$")).size());
  }
  int Loads(const FakeServerPlayer& player) const {
    return static_cast<int>(player.Calls().filter("SetFileName").size());
  }

  Automix automix{decks, songs, rows, console.Transport(), console.Faders()};
  std::deque<double> draws;
  std::map<int, double> lengths;
  int first = 0, second = 0, third = 0;
};

class AutomixTest : public ::testing::Test, public AutomixRig {};

// Crossfade options with the named ones switched on.
enum Option { FromPunchOut = 1, AutoFade = 2, StopOnPunchOut = 4 };
CrossfadeOptions With(int options) {
  CrossfadeOptions chosen;
  chosen.FromPunchOut = (options & FromPunchOut) != 0;
  chosen.AutoFade = (options & AutoFade) != 0;
  chosen.StopOnPunchOut = (options & StopOnPunchOut) != 0;
  return chosen;
}

TEST_F(AutomixTest, ContinueLoadsAtFifteenSecondsLeftAndStartsAtFive) {
  ContinueFromFirstOfTwo();

  const auto loadedAt = StepUntil(kDeckA, 180, 200, [&] { return Loading(kDeckB, second); });
  ASSERT_TRUE(loadedAt);
  EXPECT_EQ(*loadedAt, 184.5);  // the first tick past 184 s: 15.5 s left, 15 whole seconds
  EXPECT_EQ(decks[kDeckA].NextArmed, 1);
  EXPECT_EQ(rows.SelectedKey(), RowKey(second));
  playerB.CompleteOpen(180);

  const auto startedAt =
      StepUntil(kDeckA, *loadedAt, 200, [&] { return playerB.State() == ServerPlayer::Running; });
  ASSERT_TRUE(startedAt);
  EXPECT_EQ(*startedAt, 194.5);  // the first tick past 194 s: 5 whole seconds left
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
  EXPECT_EQ(playerA.State(), ServerPlayer::Running);  // deck A plays out
}

TEST_F(AutomixTest, SingleNeverLoadsAndAZeroLengthDeckIsSkipped) {
  first = AddRow("One", "Ann");
  AddRow("Two", "Bob");
  PlayOnA(first);
  EXPECT_FALSE(StepUntil(kDeckA, 180, 200, [&] { return decks[kDeckB].DeckSong != 0; }));

  automix.SetMode(PlayMode::Continue);
  LoadOpen(kDeckA, RowKey(first), 0);
  automix.Tick();
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
  EXPECT_EQ(decks[kDeckB].DeckSong, 0);
}

TEST_F(AutomixTest, CrossfadeLengthZeroStartsWithLessThanASecondLeft) {
  decks.LiveCrossfadeSeconds = 0;
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 185, 186, [] { return false; });
  playerB.CompleteOpen(100);
  const auto startedAt =
      StepUntil(kDeckA, 186, 200, [&] { return playerB.State() == ServerPlayer::Running; });
  ASSERT_TRUE(startedAt);
  EXPECT_EQ(*startedAt, 199.5);
}

// Lengths above five move the window up with the start point: the deck arms once, starts the
// other deck at L seconds left and never arms again for the same song.
TEST_F(AutomixTest, LongCrossfadesArmOnceAndStartAtTheirLength) {
  for (int crossfade : {8, 10}) {
    SCOPED_TRACE(crossfade);
    rows.Clear();
    decks[kDeckA].NextArmed = 0;
    decks[kDeckB].NextArmed = 0;
    first = AddRow("One", "Ann");
    second = AddRow("Two", "Bob");
    AddRow("Three", "Cid");
    decks.LiveCrossfadeSeconds = static_cast<int16_t>(crossfade);
    automix.SetMode(PlayMode::Continue);
    PlayOnA(first);

    const auto loadedAt = StepUntil(kDeckA, 170, 200, [&] { return Loading(kDeckB, second); });
    ASSERT_TRUE(loadedAt);
    EXPECT_EQ(*loadedAt, 200 - (crossfade + 10) - 0.5);
    playerB.CompleteOpen(180);
    const auto startedAt =
        StepUntil(kDeckA, *loadedAt, 200, [&] { return playerB.State() == ServerPlayer::Running; });
    ASSERT_TRUE(startedAt);
    EXPECT_EQ(*startedAt, 200 - crossfade - 0.5);
    StepUntil(kDeckA, *startedAt, 200, [] { return false; });
    EXPECT_EQ(decks[kDeckB].DeckSong, second);  // the started song was never replaced
    EXPECT_EQ(playerB.State(), ServerPlayer::Running);
    console.Transport().PlayButton(kDeckB);  // pause B for the next round
  }
}

TEST_F(AutomixTest, AJumpIntoTheLastFiveSecondsLoadsNothing) {
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 100, 101, [] { return false; });
  StepUntil(kDeckA, 196, 200, [] { return false; });
  EXPECT_EQ(decks[kDeckB].DeckSong, 0);
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
}

TEST_F(AutomixTest, TheOtherDeckAlreadyRunningIsLeftRunning) {
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 185, 186, [] { return false; });
  playerB.CompleteOpen(180);
  console.Transport().PlayButton(kDeckB);  // the DJ starts it early
  StepUntil(kDeckA, 186, 199, [] { return false; });
  EXPECT_EQ(playerB.State(), ServerPlayer::Running);
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
}

TEST_F(AutomixTest, ASongPlayingOnTheOtherDeckIsNeverReplaced) {
  const int playing = AddRow("On air", "Dee");
  LoadOpen(kDeckB, RowKey(playing), 30);
  console.Transport().PlayButton(kDeckB);  // the DJ runs deck B before deck A's window
  ContinueFromFirstOfTwo();
  StepUntil(kDeckA, 184, 199, [] { return false; });
  EXPECT_EQ(decks[kDeckB].DeckSong, playing);
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
  // Deck B stops before deck A's window has passed: the next song comes after all.
  playerB.FinishPlaying();
  const auto loadedAt = StepUntil(kDeckA, 190, 200, [&] { return Loading(kDeckB, second); });
  ASSERT_TRUE(loadedAt);
}

TEST_F(AutomixTest, AtTheEndOfTheListContinueLoadsNothingAndWaits) {
  AddRow("One", "Ann");
  const int last = AddRow("Two", "Bob");
  automix.SetMode(PlayMode::Continue);
  PlayOnA(last);
  EXPECT_FALSE(StepUntil(kDeckA, 180, 200, [&] { return decks[kDeckB].DeckSong != 0; }));
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
  EXPECT_TRUE(playerB.Calls().filter("SetFileName").isEmpty());
  EXPECT_EQ(automix.PickNextSong(kDeckA), 0);
}

TEST_F(AutomixTest, ContinueFollowsTheDisplayedRowsAfterSortingAndRemoving) {
  const int charlie = AddRow("Charlie", "C");
  const int alpha = AddRow("Alpha", "A");
  const int bravo = AddRow("Bravo", "B");
  rows.HeaderClick(PlaylistModel::ColArtist);  // sorted: Alpha, Bravo, Charlie
  automix.SetMode(PlayMode::Continue);
  decks[kDeckA].DeckSong = static_cast<int16_t>(alpha);
  EXPECT_EQ(automix.PickNextSong(kDeckA), bravo);
  rows.RemoveRowAt(rows.RowOfKey(RowKey(bravo)));
  EXPECT_EQ(automix.PickNextSong(kDeckA), charlie);
  // The playing song's row removed: nothing follows it, as after the last row.
  rows.RemoveRowAt(rows.RowOfKey(RowKey(alpha)));
  EXPECT_EQ(automix.PickNextSong(kDeckA), 0);
}

TEST(AutomixArtistKey, ComparesNamesWithoutCaseTheOrFeaturedArtists) {
  const struct {
    const char* artist;
    const char* key;
  } cases[] = {
      {"The Beatles", "beatles"},
      {"BEATLES", "beatles"},
      {"Beatles feat. Jay", "beatles"},
      {"Beatles (ft. Jay & Kay)", "beatles"},
      {"  Beatles  featuring Jay", "beatles"},
      {"Theatre of Tragedy", "theatre of tragedy"},
      {"Daft Punk", "daft punk"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Automix::ArtistKey(c.artist), c.key) << c.artist;
  }
}

// Always the first row left: the order shows which rows Shuffle may take.
TEST_F(AutomixTest, ShuffleKeepsArtistsApartAndPlaysEveryRowBeforeARepeat) {
  const int one = AddRow("One", "Ann");
  const int two = AddRow("Two", "The Ann feat. Bo");
  const int three = AddRow("Three", "Bob");
  const int four = AddRow("Four", "Cid");
  automix.SetMode(PlayMode::Shuffle);
  decks[kDeckA].DeckSong = static_cast<int16_t>(one);
  std::vector<int> picks;
  for (int i = 0; i < 5; ++i) {
    picks.push_back(automix.PickNextSong(kDeckA));
    decks[kDeckA].DeckSong = static_cast<int16_t>(picks.back());
  }
  // Three artists: the last two songs' artists wait. Two is Ann's too, so it comes only when
  // nothing else is left; then the history starts over without the song playing.
  EXPECT_EQ(picks, (std::vector<int>{three, four, two, three, four}));
}

TEST_F(AutomixTest, ShuffleOverOneArtistStillPlaysEveryRowOnce) {
  std::vector<int> index;
  for (const char* name : {"A", "B", "C"}) {
    index.push_back(AddRow(name, "Same"));
  }
  automix.SetMode(PlayMode::Shuffle);
  decks[kDeckA].DeckSong = static_cast<int16_t>(index[0]);
  draws = {0.9, 0.9};
  EXPECT_EQ(automix.PickNextSong(kDeckA), index[2]);
  EXPECT_EQ(automix.PickNextSong(kDeckA), index[1]);
  EXPECT_TRUE(automix.Played(index[0]));
}

TEST_F(AutomixTest, ASongThatFailsToLoadIsSkippedAndThreeFailuresStopArming) {
  first = AddRow("One", "Ann");
  second = AddRow("Two", "Bob");
  const int third = AddRow("Three", "Cid");
  const int fourth = AddRow("Four", "Dan");
  AddRow("Five", "Eve");
  automix.SetMode(PlayMode::Continue);
  PlayOnA(first);

  ASSERT_TRUE(StepUntil(kDeckA, 185, 200, [&] { return Loading(kDeckB, second); }));
  playerB.RaiseError(5, "unreadable");
  EXPECT_EQ(decks[kDeckA].NextArmed, 0);
  ASSERT_TRUE(StepUntil(kDeckA, 186, 200, [&] { return Loading(kDeckB, third); }));
  playerB.RaiseError(5, "unreadable");
  ASSERT_TRUE(StepUntil(kDeckA, 186.5, 200, [&] { return Loading(kDeckB, fourth); }));
  playerB.RaiseError(5, "unreadable");
  EXPECT_EQ(automix.FailedLoads(), Automix::kMaxFailedLoads);

  StepUntil(kDeckA, 187, 200, [] { return false; });
  EXPECT_EQ(decks[kDeckB].DeckSong, fourth);  // nothing more was tried
  EXPECT_EQ(controls.StatusWord(kDeckB), "ERROR");
  EXPECT_NE(playerB.State(), ServerPlayer::Running);
}

// The DJ's hands on the decks while deck A plays "One" towards its end and automix brings
// "Two" to deck B: whatever they do, no song is loaded twice or started again after it played,
// and the song the DJ chose is the one that starts.
TEST_F(AutomixTest, TheDJsHandsNeverMakeAutomixReplayOrLoseASong) {
  using Act = std::function<void(AutomixRig&, double at)>;
  const struct {
    const char* what;
    Act act;
    double opensAt;  // deck B's open is answered from this position of deck A on
    bool thirdOnB;   // the song on deck B at the end: "Three", else "Two"
    bool bRunsAtEnd;
    int bRuns, bLoads;  // calls of deck B's player
  } cases[] = {
      {"the DJ plays the loaded song out before the start point",
       [](AutomixRig& t, double at) {
         if (at == 186) {
           t.console.Transport().PlayButton(kDeckB);
         }
         if (at == 187) {
           t.playerB.FinishPlaying();
         }
       },
       0, false, false, 1, 1},
      {"the DJ starts the loaded deck and stops the playing one",
       [](AutomixRig& t, double at) {
         if (at == 186) {
           t.console.Transport().PlayButton(kDeckB);
         }
         if (at == 187) {
           t.console.Transport().PlayButton(kDeckA);
         }
       },
       0, false, true, 1, 1},
      {"Single and back inside the window keeps the loaded song",
       [](AutomixRig& t, double at) {
         if (at == 186) {
           t.automix.SetMode(PlayMode::Single);
         }
         if (at == 189) {
           t.automix.SetMode(PlayMode::Continue);
         }
       },
       0, false, true, 1, 1},
      {"the next song opens only after the start point", [](AutomixRig&, double) {}, 197, false,
       true, 1, 1},
      {"a song the DJ loaded onto the idle deck is kept",
       [](AutomixRig& t, double at) {
         if (at == 180) {
           t.LoadOpen(kDeckB, RowKey(t.third));
         }
       },
       0, true, true, 1, 1},
      {"a song the DJ loads over automix's pick is the one started",
       [](AutomixRig& t, double at) {
         if (at == 186) {
           t.LoadOpen(kDeckB, RowKey(t.third));
         }
       },
       0, true, true, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AutomixRig t;  // a fresh pair of decks for each case
    t.ContinueFromFirstOfTwo();
    t.third = t.AddRow("Three", "Cid");
    for (double at = 180; at <= 200; at += 0.5) {
      c.act(t, at);
      if (t.playerA.State() == ServerPlayer::Running) {
        t.playerA.RaiseTimer(at);
      }
      t.automix.Tick();
      if (t.playerB.Opening() && at >= c.opensAt) {
        t.playerB.CompleteOpen(200);
      }
    }
    EXPECT_EQ(t.decks[kDeckB].DeckSong, c.thirdOnB ? t.third : t.second);
    EXPECT_EQ(t.playerB.State() == ServerPlayer::Running, c.bRunsAtEnd);
    EXPECT_EQ(t.Runs(t.playerB), c.bRuns);
    EXPECT_EQ(t.Loads(t.playerB), c.bLoads);
    EXPECT_EQ(t.decks[kDeckA].NextArmed, 0);
  }
}

// A short song started while the other deck plays out is past its window when that deck stops:
// it arms at once, and the chain goes on.
TEST_F(AutomixTest, ShortSongsBetweenLongOnesKeepTheChainGoing) {
  for (double shortLength : {9.0, 15.0}) {
    SCOPED_TRACE(shortLength);
    AutomixRig t;
    t.first = t.AddRow("One", "Ann");
    t.second = t.AddRow("Short", "Bob");
    t.third = t.AddRow("Three", "Cid");
    t.lengths[t.second] = shortLength;
    t.automix.SetMode(PlayMode::Continue);
    t.PlayOnA(t.first);
    t.playerA.RaiseTimer(180);
    t.Play(20 + shortLength);
    EXPECT_EQ(t.decks[kDeckA].DeckSong, t.third);
    EXPECT_EQ(t.playerA.State(), ServerPlayer::Running);
    EXPECT_EQ(t.Runs(t.playerB), 1);  // the short song played once
  }
}

TEST_F(AutomixTest, ASongThatFailsWhilePlayingEndsThereAndTheNextStarts) {
  for (double failsAt : {100.0, 188.0}) {  // before the window; armed, the next song open
    SCOPED_TRACE(failsAt);
    AutomixRig t;
    t.ContinueFromFirstOfTwo();
    t.StepUntil(kDeckA, failsAt - 4, failsAt, [] { return false; });
    if (t.playerB.Opening()) {
      t.playerB.CompleteOpen(200);
    }
    t.playerA.FailWhilePlaying(7, "damaged");
    if (t.playerB.Opening()) {
      t.playerB.CompleteOpen(200);
    }
    EXPECT_EQ(t.decks[kDeckB].DeckSong, t.second);
    EXPECT_EQ(t.playerB.State(), ServerPlayer::Running);
  }
}

TEST_F(AutomixTest, AFailedHandLoadOverAutomixsPickIsNotCountedAndAutomixLoadsAgain) {
  ContinueFromFirstOfTwo();
  third = AddRow("Three", "Cid");
  ASSERT_TRUE(StepUntil(kDeckA, 184, 186, [&] { return Loading(kDeckB, second); }));
  console.Transport().LoadSong(RowKey(third), kDeckB, DeckLoad::SongAndFile);
  playerB.RaiseError(5, "unreadable");
  EXPECT_EQ(automix.FailedLoads(), 0);
  EXPECT_TRUE(StepUntil(kDeckA, 186.5, 190, [&] { return Loading(kDeckB, second); }));
}

// The crossfade point and Stop On PunchOut count automix's windows from a song's punch-out.
TEST_F(AutomixTest, ThePunchOutMovesTheWindowsAndCanStopTheDeck) {
  const struct {
    CrossfadeOptions options;
    double loadsAt, startsAt;
    bool stopsAtPunchOut;
  } cases[] = {
      {With(0), 184.5, 194.5, false},
      {With(FromPunchOut), 134.5, 144.5, false},
      {With(StopOnPunchOut), 134.5, 144.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadsAt + c.stopsAtPunchOut);
    AutomixRig t;
    t.decks.LiveCrossfadeOptions = c.options;
    t.first = t.AddRow("One", "Ann");
    t.songs.Find(t.first)->PunchOut = 150;
    t.second = t.AddRow("Two", "Bob");
    t.automix.SetMode(PlayMode::Continue);
    t.PlayOnA(t.first);
    const auto loadedAt =
        t.StepUntil(kDeckA, 120, 200, [&] { return t.Loading(kDeckB, t.second); });
    ASSERT_TRUE(loadedAt);
    EXPECT_EQ(*loadedAt, c.loadsAt);
    t.playerB.CompleteOpen(200);
    const auto startedAt = t.StepUntil(kDeckA, *loadedAt, 200,
                                       [&] { return t.playerB.State() == ServerPlayer::Running; });
    EXPECT_EQ(startedAt, c.startsAt);
    t.StepUntil(kDeckA, *startedAt, 151, [] { return false; });
    EXPECT_EQ(t.playerA.State() != ServerPlayer::Running, c.stopsAtPunchOut);
  }
}

// Auto FadeIn/FadeOut: the incoming deck starts from silence and both slide over the crossfade
// length; the faded deck's slider is back for its next song.
TEST_F(AutomixTest, AutoFadeCrossesTheDecksOverTheCrossfadeAndGivesTheSliderBack) {
  decks.LiveCrossfadeOptions = With(FromPunchOut | AutoFade);
  ContinueFromFirstOfTwo();
  third = AddRow("Three", "Cid");
  controls.SetVolumeLocked(true);  // the sliders stay where they are across loads
  ASSERT_FALSE(decks[kDeckB].TrySetVolumePosition(4000));
  const int before = decks[kDeckA].VolumePosition();
  StepUntil(kDeckA, 184, 186, [] { return false; });
  playerB.CompleteOpen(200);
  StepUntil(kDeckA, 186, 195, [&] { return playerB.State() == ServerPlayer::Running; });
  ASSERT_EQ(playerB.State(), ServerPlayer::Running);
  const QStringList calls = playerB.Calls();
  EXPECT_LT(calls.indexOf("SetVolume -6000"), calls.indexOf("Run"));  // silent when it starts

  const int intervalMs = console.Faders().FaderIntervalMs(kDeckB);
  int ticks = 0;
  for (; console.Faders().IsFading(kDeckB) && ticks < 100000; ++ticks) {
    console.Faders().FaderTick(kDeckA);
    console.Faders().FaderTick(kDeckB);
  }
  EXPECT_NEAR(ticks * intervalMs, 5000, 2 * intervalMs);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 0);
  EXPECT_EQ(playerA.Volume(), -6000);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 4000);
  EXPECT_EQ(playerB.Volume(), -2000);

  LoadOpen(kDeckA, RowKey(third));
  EXPECT_EQ(decks[kDeckA].VolumePosition(), before);
  EXPECT_EQ(playerA.Volume(), before - ConsoleControls::kVolumeMax);
}

TEST_F(AutomixTest, AutoPunchInCuesALoadedSongAtItsPunchIn) {
  first = AddRow("One", "Ann");
  songs.Find(first)->PunchIn = 12.5;
  for (bool autoPunchIn : {false, true}) {
    decks.LiveCrossfadeOptions.AutoPunchIn = autoPunchIn;
    LoadOpen(kDeckB, RowKey(first));
    EXPECT_EQ(playerB.Position(), autoPunchIn ? 12.5 : 0);
    EXPECT_EQ(decks[kDeckB].DeckCuePos, autoPunchIn ? 12.5 : 0);
  }
}

TEST_F(AutomixTest, ADeckWithoutAPlayerEndsTheTickBeforeDeckB) {
  first = AddRow("One", "Ann");
  AddRow("Two", "Bob");
  automix.SetMode(PlayMode::Continue);
  LoadOpen(kDeckB, RowKey(first));
  playerB.RaiseTimer(190);
  decks[kDeckA].DeckPlayer = nullptr;
  automix.Tick();
  EXPECT_EQ(decks[kDeckB].NextArmed, 0);
  decks[kDeckA].DeckPlayer = &playerA;
  automix.Tick();
  EXPECT_EQ(decks[kDeckB].NextArmed, 1);
}

TEST_F(AutomixTest, AutoFocusAsksForTheFocusOnEveryTick) {
  int asked = 0;
  QObject::connect(&automix, &Automix::focusRequested, [&] { ++asked; });
  automix.Tick();
  automix.SetAutoFocus(true);
  automix.Tick();
  automix.Tick();
  EXPECT_EQ(asked, 2);
}

}  // namespace
