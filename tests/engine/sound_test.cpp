// What comes out of the mixer: pitch, distortion, level, silence, clicks and position.

#include "audiofixtures.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kRate = OfflineEngine::kSampleRate;

class SoundTest : public ::testing::Test {
protected:
  OfflineEngine offline;

  std::unique_ptr<EnginePlayer> RunningTone(double speed = 1.0, int sampleRate = 48000) {
    auto player = offline.Open(fixtures::Sine(1000, 6, sampleRate));
    EXPECT_TRUE(player->SetRate(speed));
    EXPECT_TRUE(player->Run());
    offline.Render(4800);  // past the start's fade-in
    return player;
  }
};

struct PitchCase {
  double speed;
  double maxThdPlusNoiseDb;
  int sampleRate;
};

class PitchTest : public SoundTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchTest, SpeedMovesThePitchCleanly) {
  auto player = RunningTone(GetParam().speed, GetParam().sampleRate);
  const std::vector<float> left = LeftOf(offline.Render(48000));
  const double expectedHz = 1000 * GetParam().speed;
  EXPECT_NEAR(FrequencyHz(left, kRate), expectedHz, 0.05);
  const double thdn = ThdPlusNoiseDb(left, expectedHz, kRate);
  RecordProperty("thd_n_db", std::to_string(thdn));
  std::printf("THD+N at speed %.2f of %d Hz: %.1f dB\n", GetParam().speed, GetParam().sampleRate,
              thdn);
  EXPECT_LE(thdn, GetParam().maxThdPlusNoiseDb);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PitchTest,
                         ::testing::Values(PitchCase{1.04, -90, 48000}, PitchCase{0.84, -90, 48000},
                                           PitchCase{1.16, -90, 48000}, PitchCase{1.0, -90, 48000},
                                           PitchCase{1.0, -90, 44100},
                                           PitchCase{1.04, -90, 44100}));

// A CD-rate song whose pitch moved and came back plays as cleanly as one never moved.
TEST_F(SoundTest, PitchBackAtNormalSpeedPlaysCleanly) {
  auto player = RunningTone(1.05, 44100);
  ASSERT_TRUE(player->SetRate(1.0));
  offline.Render(4800);
  const std::vector<float> left = LeftOf(offline.Render(48000));
  EXPECT_NEAR(FrequencyHz(left, kRate), 1000, 0.05);
  EXPECT_LE(ThdPlusNoiseDb(left, 1000, kRate), -90);
}

TEST_F(SoundTest, VolumeFollowsTheAudioTaper) {
  auto player = RunningTone();
  const double full = Rms(LeftOf(offline.Render(9600)));
  ASSERT_TRUE(player->SetVolume(-600));
  offline.Render(4800);  // past the ramp
  const double lowered = Rms(LeftOf(offline.Render(9600)));
  EXPECT_NEAR(lowered / full, 0.81, 1e-4);  // (5400 / 6000)^2
  EXPECT_EQ(player->Volume(), -600);
}

TEST_F(SoundTest, MuteAndTheSlidersBottomAreSilence) {
  auto player = RunningTone();
  ASSERT_TRUE(player->SetMute(true));
  offline.Render(4800);
  for (float s : offline.Render(4800)) {
    ASSERT_EQ(s, 0.0f);
  }
  ASSERT_TRUE(player->SetMute(false));
  ASSERT_TRUE(player->SetVolume(-6000));
  offline.Render(4800);
  for (float s : offline.Render(4800)) {
    ASSERT_EQ(s, 0.0f);
  }
  EXPECT_TRUE(player->Mute() == false && player->Volume() == -6000);
}

// Levels set while a deck is silent hold from its first sound: a song loaded, turned down and
// played before the device rendered anything never starts with a burst at the old level.
TEST_F(SoundTest, LevelsSetBeforeTheStartHoldFromTheFirstSample) {
  for (const bool muted : {false, true}) {
    auto player = offline.Open(fixtures::Sine(1000, 2));
    ASSERT_TRUE(player->SetVolume(-3000));
    ASSERT_TRUE(player->SetMute(muted));
    ASSERT_TRUE(player->Run());
    const std::vector<float> start = LeftOf(offline.Render(4800));
    const float loudest = *std::max_element(
        start.begin(), start.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    EXPECT_LE(std::fabs(loudest), muted ? 0.0f : 0.5f * 0.25f + 1e-4f) << "muted " << muted;
  }
}

// Every change is heard without a click: no step between two samples is larger than the
// tone's own steepest step (at the higher of the speeds involved), give or take the ramp.
struct ClickCase {
  const char* name;
  std::function<void(EnginePlayer&)> change;
  double fastestSpeed;
};

class ClickTest : public SoundTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, ChangeMakesNoClick) {
  auto player = RunningTone();
  const std::vector<float> before = LeftOf(offline.Render(2400));
  const double ownStep = MaxStep(before) * GetParam().fastestSpeed;
  GetParam().change(*player);
  const std::vector<float> during = LeftOf(offline.Render(9600));
  EXPECT_LE(MaxStep(during), ownStep * 1.03) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ClickTest,
    ::testing::Values(ClickCase{"volume", [](EnginePlayer& p) { p.SetVolume(-3000); }, 1.0},
                      ClickCase{"volume to the bottom", [](EnginePlayer& p) { p.SetVolume(-6000); },
                                1.0},
                      ClickCase{"mute", [](EnginePlayer& p) { p.SetMute(true); }, 1.0},
                      ClickCase{"rate up", [](EnginePlayer& p) { p.SetRate(1.16); }, 1.16},
                      ClickCase{"rate down", [](EnginePlayer& p) { p.SetRate(0.84); }, 1.0},
                      ClickCase{"seek", [](EnginePlayer& p) { p.SetPosition(2.00013); }, 1.0},
                      ClickCase{"pause", [](EnginePlayer& p) { p.Pause(); }, 1.0},
                      ClickCase{"stop", [](EnginePlayer& p) { p.Stop(); }, 1.0},
                      ClickCase{"start again",
                                [](EnginePlayer& p) {
                                  p.Pause();
                                  p.SetPosition(3.00007);
                                  p.Run();
                                },
                                1.0}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(SoundTest, PositionPlaysTheSampleThatWasThere) {
  const QString path = fixtures::ToneFrom1234();
  auto player = offline.Open(path);
  ASSERT_TRUE(player->SetPosition(12.33));
  EXPECT_DOUBLE_EQ(player->Position(), 12.33);
  ASSERT_TRUE(player->Run());
  const std::vector<float> left = LeftOf(offline.Render(4800));
  std::size_t onset = 0;
  while (onset < left.size() && std::fabs(left[onset]) < 0.02f) {
    ++onset;
  }
  // 10 ms after 12.33 s, at 48 kHz: frame 480, where the tone's first rise lies.
  EXPECT_NEAR(static_cast<double>(onset), 481, 2);
  EXPECT_GT(left[onset + 11], 0.3f);  // a quarter period in: near the crest, not the trough
}

TEST_F(SoundTest, MasterTapHoldsWhatWasPlayed) {
  auto player = RunningTone();
  const std::vector<float> played = offline.Render(1024);
  std::vector<float> tapped(2048);
  ASSERT_EQ(offline.engine->Tap().ReadLatest(tapped.data(), 1024), 1024);
  EXPECT_EQ(tapped, played);
}

TEST_F(SoundTest, DecksAndPresetMixAtTheirOwnLevels) {
  auto deckA = offline.Open(fixtures::Sine(1000, 6));
  auto deckB = offline.Open(fixtures::Sine(1000, 6));
  deckA->SetVolume(-600);
  deckB->SetVolume(-600);
  deckA->Run();
  deckB->Run();
  // Past the volume ramps, which begin at full level, and the master limiter's recovery from
  // the peaks that gave.
  offline.Render(3 * 48000);
  // Two equal tones in phase, each at the taper's gain for -600, (5400 / 6000)^2, add up.
  const double both = Rms(LeftOf(offline.Render(9600)));
  EXPECT_NEAR(both, 0.5 / std::sqrt(2.0) * 2 * 0.81, 0.002);
}

}  // namespace
