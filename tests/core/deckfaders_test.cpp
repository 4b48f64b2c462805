/*
 * Tests the console's fader logic over two decks with fake players: fades stepped by hand or by
 * the deck's timer, mute, the volume and pitch sliders, and tempo matching between decks. A fade
 * moves the deck's volume slider in steps of 50, and the player's volume follows as the slider
 * position minus 6000, so 0 is silence and 6000 full. A fade-out saves the level it began at, and
 * a fade-in climbs back only to that level. Tempo matching sets one deck's rate to the other
 * deck's tempo over its own, doubled or halved until it lies within 2/3 to 4/3.
 */
#include "deckfixture.h"

#include <vector>

namespace {

class DeckFadersTest : public DeckFixture {
protected:
  // Ticks deck d's fade by hand until it stops, and returns every slider position applied.
  std::vector<int> RunFade(int d) {
    // Each slider position the deck emits during the fade is pushed here, in order, so tests can
    // check the first and last steps and the count.
    std::vector<int> applied;
    QObject::connect(&decks[d], &Deck::volumePositionChanged,
                     [&](int position) { applied.push_back(position); });
    // The guard caps the loop at 1000 ticks, so a fade that never reports itself done fails the
    // test instead of hanging it.
    for (int guard = 0; console.Faders().IsFading(d) && guard < 1000; ++guard) {
      console.Faders().FaderTick(d);
    }
    // Disconnecting is needed because the lambda holds a reference to the local vector; a later
    // signal from this deck would otherwise write into a vector that no longer exists.
    QObject::disconnect(&decks[d], &Deck::volumePositionChanged, nullptr, nullptr);
    return applied;
  }
};

TEST_F(DeckFadersTest, FadeOutFrom3000StepsDownToSilence) {
  console.Faders().FaderClicked(DeckFaders::FadeOutA);
  EXPECT_TRUE(console.Faders().IsFading(kDeckA));
  const std::vector<int> applied = RunFade(kDeckA);
  ASSERT_EQ(applied.size(), 60u);  // 3000 was already showing: 2950 down to 0
  EXPECT_EQ(applied.front(), 2950);
  EXPECT_EQ(applied.back(), 0);
  // Slider 0 gives 0 - 6000 = -6000 on the player.
  EXPECT_EQ(playerA.Volume(), -6000);
  EXPECT_EQ(controls.LitLevelLines(kDeckA), 1);
  EXPECT_FALSE(console.Faders().IsFading(kDeckA));
  // The saved level is the slider position when the fade-out began, which is what a later fade-in
  // climbs back to.
  EXPECT_EQ(decks[kDeckA].FadeState.FadeSaved, 3000);
}

TEST_F(DeckFadersTest, FadeOutFrom3010StopsAtTen) {
  ASSERT_FALSE(decks[kDeckB].TrySetVolumePosition(3010));
  console.Faders().FaderClicked(DeckFaders::FadeOutB);
  const std::vector<int> applied = RunFade(kDeckB);
  // Steps of 50 from 3010 pass 60 and stop at 10, since a further step would go below zero.
  EXPECT_EQ(applied.back(), 10);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 10);
  EXPECT_EQ(playerB.Volume(), -5990);
}

TEST_F(DeckFadersTest, FadeInClimbsBackToWhereTheFadeOutBegan) {
  ASSERT_FALSE(decks[kDeckA].TrySetVolumePosition(4000));
  console.Faders().FaderClicked(DeckFaders::FadeOutA);
  RunFade(kDeckA);
  console.Faders().FaderClicked(DeckFaders::FadeInA);
  const std::vector<int> applied = RunFade(kDeckA);
  // The fade-in starts one step above the 0 the fade-out reached and ends at the saved 4000, which
  // the player gets as 4000 - 6000 = -2000.
  EXPECT_EQ(applied.front(), 50);
  EXPECT_EQ(applied.back(), 4000);
  EXPECT_EQ(playerA.Volume(), -2000);
}

TEST_F(DeckFadersTest, FadeInBeforeAnyFadeOutOrAboveItsLevelDoesNothing) {
  console.Faders().FaderClicked(DeckFaders::FadeInA);
  EXPECT_FALSE(console.Faders().IsFading(kDeckA));
  console.Faders().FaderClicked(DeckFaders::FadeOutB);
  RunFade(kDeckB);
  // 3500 is above the 3000 the fade-out saved, so a fade-in has nowhere to climb.
  ASSERT_FALSE(decks[kDeckB].TrySetVolumePosition(3500));
  console.Faders().FaderClicked(DeckFaders::FadeInB);
  EXPECT_FALSE(console.Faders().IsFading(kDeckB));
}

TEST_F(DeckFadersTest, ThePlayerRefusingTheVolumeDoesNotHoldTheFade) {
  playerA.SetFailing(true);
  console.Faders().FaderClicked(DeckFaders::FadeOutA);
  RunFade(kDeckA);
  // The fade still runs to its end and the slider reaches 0 even though every volume call fails.
  EXPECT_FALSE(console.Faders().IsFading(kDeckA));
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 0);
}

TEST_F(DeckFadersTest, TheFaderTimerRunsTheFadeAtItsInterval) {
  // With a 1 ms interval, the four steps from 200 to 0 finish well inside the wait.
  ASSERT_FALSE(decks[kDeckA].TrySetFaderIntervalMs(1));
  ASSERT_FALSE(decks[kDeckA].TrySetVolumePosition(200));
  console.Faders().FaderClicked(DeckFaders::FadeOutA);
  EXPECT_TRUE(WaitFor([&] { return !console.Faders().IsFading(kDeckA); }));
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 0);
}

TEST_F(DeckFadersTest, MuteTwiceLightsThenPutsOutTheLampAndLeavesTheVolume) {
  console.Faders().FaderClicked(DeckFaders::MuteB);
  EXPECT_TRUE(playerB.Mute());
  EXPECT_TRUE(controls.MuteLamp(kDeckB));
  console.Faders().FaderClicked(DeckFaders::MuteB);
  EXPECT_FALSE(playerB.Mute());
  EXPECT_FALSE(controls.MuteLamp(kDeckB));
  // 3000 is the slider's starting position; muting and unmuting leave it and send no volume call.
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 3000);
  EXPECT_FALSE(playerB.Calls().join(' ').contains("SetVolume"));
}

TEST_F(DeckFadersTest, ButtonsOutsideTheRangeDoNothing) {
  // Indices -1 and 6 lie just outside the buttons' range; neither starts a fade or reaches a
  // player.
  for (int index : {-1, 6}) {
    console.Faders().FaderClicked(index);
  }
  EXPECT_FALSE(console.Faders().IsFading(kDeckA));
  EXPECT_FALSE(console.Faders().IsFading(kDeckB));
  EXPECT_TRUE(playerA.Calls().isEmpty());
  EXPECT_TRUE(playerB.Calls().isEmpty());
}

TEST_F(DeckFadersTest, SlidersDriveVolumeAndRate) {
  console.Faders().VolumeScrolled(kDeckA, 0);
  EXPECT_EQ(playerA.Volume(), -6000);  // the bottom of the slider is silence
  console.Faders().VolumeScrolled(kDeckA, 6000);
  EXPECT_EQ(playerA.Volume(), 0);
  const struct {
    int position;
    double rate;
  } pitches[] = {{0, 0.84}, {16, 1}, {20, 1.04}, {32, 1.16}};
  for (const auto& p : pitches) {
    console.Faders().PitchScrolled(kDeckB, p.position);
    EXPECT_DOUBLE_EQ(playerB.Rate(), p.rate) << p.position;
  }
}

TEST_F(DeckFadersTest, TempoMatchSetsTheFollowingDecksRate) {
  LoadOpen(kDeckA, AddSong("A", 120));
  LoadOpen(kDeckB, AddSong("B", 126));
  console.Faders().MatchTempo(kDeckA);
  // Deck A follows deck B: 126 / 120 = 1.05. Matching deck B the other way gives 120 / 126.
  EXPECT_DOUBLE_EQ(playerA.Rate(), 1.05);
  console.Faders().MatchTempo(kDeckB);
  EXPECT_DOUBLE_EQ(playerB.Rate(), 120.0 / 126.0);
}

TEST_F(DeckFadersTest, TempoMatchFoldsAnOctaveErrorIntoAThirdEitherWay) {
  // The follower's own and detected tempo, the leader's, and the rate the follower plays at.
  const struct {
    float followerBpm;
    float followerDetectedBpm;
    float leaderBpm;
    double rate;
  } cases[] = {
      {0, 240, 120, 1.0},           // detected at double speed
      {0, 62, 124, 1.0},            // detected at half speed
      {0, 250, 126, 252.0 / 250},   // double, and a little slow
      {120, 0, 126, 1.05},          // no octave: as it is
      {90, 0, 128, 128.0 / 180},    // 1.42 halved
      {128, 0, 84, 168.0 / 128},    // 0.66 doubled
      {100, 0, 133, 1.33},          // inside: kept
      {100, 0, 67, 0.67},           // inside: kept
      {60, 0, 480, 1.0},            // three octaves
      {0, 0.5f, 174, 174.0 / 256},  // far below
  };
  for (const auto& c : cases) {
    const QString follower = AddSong("follower", c.followerBpm);
    // Where the song's own BPM is 0, the detected tempo is the one matched.
    songs.Find(SongIndexFromKey(follower))->DetectedBPM = c.followerDetectedBpm;
    LoadOpen(kDeckA, follower);
    LoadOpen(kDeckB, AddSong("leader", c.leaderBpm));
    console.Faders().MatchTempo(kDeckA);
    // The raw ratio is leader over follower, then halved or doubled until inside the bounds below;
    // for 174 against 0.5 the ratio 348 is halved nine times, giving 0.68, which is 174 / 256.
    // Ratios of 1.33 and 0.67 already lie inside and are kept.
    EXPECT_DOUBLE_EQ(playerA.Rate(), c.rate)
        << c.followerBpm << " " << c.followerDetectedBpm << " to " << c.leaderBpm;
    EXPECT_GE(playerA.Rate(), 2.0 / 3.0);
    EXPECT_LE(playerA.Rate(), 4.0 / 3.0);
  }
}

TEST_F(DeckFadersTest, TempoMatchWithATempoOfZeroChangesNothing) {
  LoadOpen(kDeckA, AddSong("A", 120));
  LoadOpen(kDeckB, AddSong("B", 0));
  const QStringList before = playerA.Calls() + playerB.Calls();
  console.Faders().MatchTempo(kDeckA);
  console.Faders().MatchTempo(kDeckB);
  // A tempo of 0 on either deck makes matching in either direction send no call to either player.
  EXPECT_EQ(playerA.Calls() + playerB.Calls(), before);
}

}  // namespace
