#include "deckfixture.h"

#include <vector>

namespace {

class DeckFadersTest : public DeckFixture {
protected:
  // Ticks deck d's fade by hand until it stops, and returns every slider position applied.
  std::vector<int> runFade(int d) {
    std::vector<int> applied;
    QObject::connect(&controls, &ConsoleControls::volumePositionChanged,
                     [&](int deck, int position) {
                       if (deck == d) applied.push_back(position);
                     });
    for (int guard = 0; console.faders().isFading(d) && guard < 1000; ++guard) {
      console.faders().FaderTick(d);
    }
    QObject::disconnect(&controls, &ConsoleControls::volumePositionChanged, nullptr, nullptr);
    return applied;
  }
};

TEST_F(DeckFadersTest, FadeOutFrom3000StepsDownToSilence) {
  console.faders().FaderClicked(DeckFaders::FadeOutA);
  EXPECT_TRUE(console.faders().isFading(kDeckA));
  const std::vector<int> applied = runFade(kDeckA);
  ASSERT_EQ(applied.size(), 60u);  // 3000 was already showing: 2950 down to 0
  EXPECT_EQ(applied.front(), 2950);
  EXPECT_EQ(applied.back(), 0);
  EXPECT_EQ(playerA.Volume(), -6000);
  EXPECT_EQ(controls.litLevelLines(kDeckA), 1);
  EXPECT_FALSE(console.faders().isFading(kDeckA));
  EXPECT_EQ(decks.FadeState[kDeckA].FadeSaved, 3000);
}

TEST_F(DeckFadersTest, FadeOutFrom3010StopsAtTen) {
  controls.setVolumePosition(kDeckB, 3010);
  console.faders().FaderClicked(DeckFaders::FadeOutB);
  const std::vector<int> applied = runFade(kDeckB);
  EXPECT_EQ(applied.back(), 10);
  EXPECT_EQ(controls.volumePosition(kDeckB), 10);
  EXPECT_EQ(playerB.Volume(), -5990);
}

TEST_F(DeckFadersTest, FadeInClimbsBackToWhereTheFadeOutBegan) {
  controls.setVolumePosition(kDeckA, 4000);
  console.faders().FaderClicked(DeckFaders::FadeOutA);
  runFade(kDeckA);
  console.faders().FaderClicked(DeckFaders::FadeInA);
  const std::vector<int> applied = runFade(kDeckA);
  EXPECT_EQ(applied.front(), 50);
  EXPECT_EQ(applied.back(), 4000);
  EXPECT_EQ(playerA.Volume(), -2000);
}

TEST_F(DeckFadersTest, FadeInBeforeAnyFadeOutOrAboveItsLevelDoesNothing) {
  console.faders().FaderClicked(DeckFaders::FadeInA);
  EXPECT_FALSE(console.faders().isFading(kDeckA));
  console.faders().FaderClicked(DeckFaders::FadeOutB);
  runFade(kDeckB);
  controls.setVolumePosition(kDeckB, 3500);
  console.faders().FaderClicked(DeckFaders::FadeInB);
  EXPECT_FALSE(console.faders().isFading(kDeckB));
}

TEST_F(DeckFadersTest, ThePlayerRefusingTheVolumeDoesNotHoldTheFade) {
  playerA.SetFailing(true);
  console.faders().FaderClicked(DeckFaders::FadeOutA);
  runFade(kDeckA);
  EXPECT_FALSE(console.faders().isFading(kDeckA));
  EXPECT_EQ(controls.volumePosition(kDeckA), 0);
}

TEST_F(DeckFadersTest, TheFaderTimerRunsTheFadeAtItsInterval) {
  controls.setFaderIntervalMs(kDeckA, 1);
  controls.setVolumePosition(kDeckA, 200);
  console.faders().FaderClicked(DeckFaders::FadeOutA);
  EXPECT_TRUE(WaitFor([&] { return !console.faders().isFading(kDeckA); }));
  EXPECT_EQ(controls.volumePosition(kDeckA), 0);
}

TEST_F(DeckFadersTest, MuteTwiceLightsThenPutsOutTheLampAndLeavesTheVolume) {
  console.faders().FaderClicked(DeckFaders::MuteB);
  EXPECT_TRUE(playerB.Mute());
  EXPECT_TRUE(controls.muteLamp(kDeckB));
  console.faders().FaderClicked(DeckFaders::MuteB);
  EXPECT_FALSE(playerB.Mute());
  EXPECT_FALSE(controls.muteLamp(kDeckB));
  EXPECT_EQ(controls.volumePosition(kDeckB), 3000);
  EXPECT_FALSE(playerB.calls().join(' ').contains("SetVolume"));
}

TEST_F(DeckFadersTest, ButtonsOutsideTheRangeDoNothing) {
  for (int index : {-1, 6}) {
    console.faders().FaderClicked(index);
  }
  EXPECT_FALSE(console.faders().isFading(kDeckA));
  EXPECT_FALSE(console.faders().isFading(kDeckB));
  EXPECT_TRUE(playerA.calls().isEmpty());
  EXPECT_TRUE(playerB.calls().isEmpty());
}

TEST_F(DeckFadersTest, SlidersDriveVolumeAndRate) {
  console.faders().VolumeScrolled(kDeckA, 0);
  EXPECT_EQ(playerA.Volume(), -6000);  // the bottom of the slider is silence
  console.faders().VolumeScrolled(kDeckA, 6000);
  EXPECT_EQ(playerA.Volume(), 0);
  const struct {
    int position;
    double rate;
  } pitches[] = {{0, 0.84}, {16, 1}, {20, 1.04}, {32, 1.16}};
  for (const auto& p : pitches) {
    console.faders().PitchScrolled(kDeckB, p.position);
    EXPECT_DOUBLE_EQ(playerB.rate(), p.rate) << p.position;
  }
}

TEST_F(DeckFadersTest, TempoMatchSetsTheFollowingDecksRate) {
  loadOpen(kDeckA, addSong("A", 120));
  loadOpen(kDeckB, addSong("B", 126));
  console.faders().MatchTempo(kDeckA);
  EXPECT_DOUBLE_EQ(playerA.rate(), 1.05);
  console.faders().MatchTempo(kDeckB);
  EXPECT_DOUBLE_EQ(playerB.rate(), 120.0 / 126.0);
}

TEST_F(DeckFadersTest, TempoMatchWithATempoOfZeroChangesNothing) {
  loadOpen(kDeckA, addSong("A", 120));
  loadOpen(kDeckB, addSong("B", 0));
  const QStringList before = playerA.calls() + playerB.calls();
  console.faders().MatchTempo(kDeckA);
  console.faders().MatchTempo(kDeckB);
  EXPECT_EQ(playerA.calls() + playerB.calls(), before);
}

}  // namespace
