#include "core/songleveling.h"
#include "deckfixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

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
    EXPECT_DOUBLE_EQ(LevelingGainDb(c.target, c.loudness), c.gainDb)
        << c.target.value_or(999) << " " << c.loudness.value_or(999);
  }
}

class SongLevelingTest : public DeckFixture {
protected:
  SongLevelingTest() { leveling.ConnectDecks(); }

  QString AddSongOfLoudness(const QString& title, std::optional<float> lufs) {
    const QString key = AddSong(title);
    SetLoudness(key, lufs);
    return key;
  }
  void SetLoudness(const QString& key, std::optional<float> lufs) {
    SongRecord* song = songs.Find(SongIndexFromKey(key));
    song->LoudnessKnown = lufs.has_value();
    song->LoudnessLufs = lufs.value_or(0);
  }
  void Play(int deck) {
    console.Transport().PlayButton(deck);
    ASSERT_EQ(Player(deck).State(), ServerPlayer::Running);
  }

  SongLeveling leveling{decks, songs};
};

TEST_F(SongLevelingTest, ALoadedSongHasItsGainBeforeItCanPlay) {
  leveling.SetTarget(-14);
  console.Transport().LoadSong(AddSongOfLoudness("loud", -8), kDeckA, DeckLoad::SongAndFile);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), -6);
  EXPECT_TRUE(playerA.Opening());
  console.Transport().LoadSong(AddSongOfLoudness("unknown", std::nullopt), kDeckB,
                               DeckLoad::SongAndFile);
  EXPECT_DOUBLE_EQ(playerB.Leveling(), 0);
}

TEST_F(SongLevelingTest, LoudnessFoundWhilePlayingWaitsUntilTheDeckStands) {
  leveling.SetTarget(-14);
  const QString key = AddSongOfLoudness("not analysed yet", std::nullopt);
  LoadOpen(kDeckA, key);
  Play(kDeckA);
  SetLoudness(key, -20);
  leveling.Refresh();
  playerA.RaiseTimer(1);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 0);
  console.Transport().PlayButton(kDeckA);  // pause
  playerA.RaiseTimer(1.1);
  EXPECT_DOUBLE_EQ(playerA.Leveling(), 6);
}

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

}  // namespace
