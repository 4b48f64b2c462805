// Key lock: the speed moves, the pitch stays; what is shown is what is heard; switching, seeking
// and a new song never let a click or old sound through.

#include "audiofixtures.h"
#include "engine/offlinerender.h"
#include "enginetesting.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kRate = OfflineEngine::kSampleRate;

// The first and last frame louder than `level`; -1 when none is.
std::pair<long, long> SoundingSpan(const std::vector<float>& samples, float level = 0.05f) {
  const auto loud = [level](float s) { return std::fabs(s) > level; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) {
    return {-1, -1};
  }
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  return {first - samples.begin(), samples.rend() - last - 1};
}

// Three seconds of a 440 Hz tone, then three of silence.
QString ToneThenSilence() {
  return fixtures::Ffmpeg("440Hz-3s-then-silence-3s.wav",
                          {"-f", "lavfi", "-i",
                           "aevalsrc=if(lt(t\\,3)\\,0.5*sin(2*PI*440*t)\\,0)|"
                           "if(lt(t\\,3)\\,0.5*sin(2*PI*440*t)\\,0):s=48000:d=6",
                           "-c:a", "pcm_f32le"});
}

struct StretchCase {
  double speed;
  int sampleRate;
};

class KeyLockPitchTest : public ::testing::TestWithParam<StretchCase> {
protected:
  OfflineEngine offline;
};

// A two-second tone keeps its pitch, lasts two seconds over the speed from its first sound to its
// last, and stays clean.
TEST_P(KeyLockPitchTest, KeepsThePitchAndTakesTheTime) {
  const double speed = GetParam().speed;
  auto player = offline.Open(fixtures::Sine(440, 2, GetParam().sampleRate));
  ASSERT_TRUE(player->SetKeyLock(true));
  ASSERT_TRUE(player->SetRate(speed));
  ASSERT_TRUE(player->Run());
  const double expectedSeconds = 2 / speed;
  const std::vector<float> left =
      LeftOf(offline.Render(static_cast<int>(expectedSeconds * kRate) + 9600));
  const auto [first, last] = SoundingSpan(left);
  ASSERT_GE(first, 0);
  EXPECT_NEAR((last - first) / kRate, expectedSeconds, 0.005 * expectedSeconds);
  const std::vector<float> middle(left.begin() + 14400, left.begin() + 14400 + 48000);
  EXPECT_NEAR(FrequencyHz(middle, kRate), 440, 1);
  const double thdn = ThdPlusNoiseDb(middle, 440, kRate);
  std::printf("key lock at speed %.2f of %d Hz: %.2f Hz, THD+N %.1f dB\n", speed,
              GetParam().sampleRate, FrequencyHz(middle, kRate), thdn);
  EXPECT_LE(thdn, -30);
}

INSTANTIATE_TEST_SUITE_P(Speeds, KeyLockPitchTest,
                         ::testing::Values(StretchCase{0.84, 48000}, StretchCase{1.08, 48000},
                                           StretchCase{1.16, 48000}, StretchCase{1.08, 44100}));

class KeyLockTest : public ::testing::Test {
protected:
  OfflineEngine offline;
};

// At normal speed key lock costs nothing and changes nothing: the plain path plays.
TEST_F(KeyLockTest, AtNormalSpeedThePlainSoundPlays) {
  std::vector<std::vector<float>> renders;
  for (const bool keyLock : {false, true}) {
    OfflineEngine engine;
    auto player = engine.Open(fixtures::Sine(1000, 2, 44100));
    ASSERT_TRUE(player->SetKeyLock(keyLock));
    ASSERT_TRUE(player->Run());
    renders.push_back(engine.Render(9600));
  }
  EXPECT_EQ(renders[0], renders[1]);
}

// Switching on and off while the deck plays crossfades: no step between two samples is larger
// than the faster tone's own steepest step, give or take the stretcher's small ripple of level.
TEST_F(KeyLockTest, SwitchingWhilePlayingMakesNoClickAndKeepsThePlace) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  ASSERT_TRUE(player->SetRate(1.08));
  ASSERT_TRUE(player->Run());
  const double ownStep = MaxStep(LeftOf(offline.Render(4800)));
  for (const bool on : {true, false, true}) {
    const double before = player->Position();
    ASSERT_TRUE(player->SetKeyLock(on));
    const std::vector<float> during = LeftOf(offline.Render(9600));
    EXPECT_LE(MaxStep(during), ownStep * 1.1) << "key lock " << on;
    EXPECT_NEAR(player->Position() - before, 9600 / kRate * 1.08, 256 / kRate) << on;
    if (on) {
      EXPECT_NEAR(FrequencyHz(std::vector<float>(during.begin() + 4800, during.end()), kRate), 1000,
                  1);
    }
  }
  // The pitch slider moved while key locked, through normal speed and back: the tempo changes,
  // the sound runs on.
  for (const double speed : {1.16, 0.84, 1.0, 1.04}) {
    ASSERT_TRUE(player->SetRate(speed));
    EXPECT_LE(MaxStep(LeftOf(offline.Render(9600))), ownStep * 1.1) << "speed " << speed;
  }
}

// What the deck shows is what is heard: from 12.33 s at 1.08 times the speed, the tone that
// starts at 12.34 s is heard after 10 ms / 1.08, within one period.
TEST_F(KeyLockTest, ThePositionShownIsTheSoundHeard) {
  const QString path = fixtures::ToneFrom1234();
  auto player = offline.Open(path);
  ASSERT_TRUE(player->SetKeyLock(true));
  ASSERT_TRUE(player->SetRate(1.08));
  ASSERT_TRUE(player->SetPosition(12.33));
  ASSERT_TRUE(player->Run());
  const auto [onset, last] = SoundingSpan(LeftOf(offline.Render(4800)), 0.1f);
  EXPECT_NEAR(static_cast<double>(onset), 0.01 / 1.08 * kRate, OfflineEngine::kPeriodFrames);
}

// After a jump, or a new song, only the new place is heard: the stretcher holds nothing of what
// played before (the tone), and the new place is silent.
struct ResetCase {
  const char* name;
  std::function<void(OfflineEngine&, std::unique_ptr<EnginePlayer>&)> change;
};

class KeyLockResetTest : public KeyLockTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(KeyLockResetTest, OnlyTheNewPlaceIsHeard) {
  auto player = offline.Open(ToneThenSilence());
  ASSERT_TRUE(player->SetKeyLock(true));
  ASSERT_TRUE(player->SetRate(1.08));
  ASSERT_TRUE(player->Run());
  offline.Render(24000);
  GetParam().change(offline, player);
  // The tone fades out over the jump's ramp within the first period; then silence.
  const std::vector<float> after = LeftOf(offline.Render(24000));
  const auto [first, last] = SoundingSpan(after, 1e-4f);
  EXPECT_LE(last, OfflineEngine::kPeriodFrames) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, KeyLockResetTest,
    ::testing::Values(ResetCase{"seek",
                                [](OfflineEngine&, std::unique_ptr<EnginePlayer>& player) {
                                  ASSERT_TRUE(player->SetPosition(4.0));
                                }},
                      ResetCase{"new song",
                                [](OfflineEngine& offline, std::unique_ptr<EnginePlayer>& player) {
                                  player->Pause();
                                  offline.Render(OfflineEngine::kPeriodFrames);
                                  ASSERT_TRUE(player->SetFileName(fixtures::Ffmpeg(
                                      "silence-2s.wav",
                                      {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "2",
                                       "-c:a", "pcm_f32le"})));
                                  PlayerEvents events(*player);
                                  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
                                  ASSERT_TRUE(player->Run());
                                }}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace

namespace {

// korvel-probe's render plays through a deck's key lock too.
TEST(KeyLockRenderTest, RendersAFileAtASpeedWithItsPitch) {
  std::vector<float> left;
  const RenderOutcome outcome = RenderFile(
      fixtures::Sine(440, 2), 48000,
      [&](const float* samples, int frames) {
        for (int i = 0; i < frames; ++i) {
          left.push_back(samples[2 * i]);
        }
      },
      RenderPlayback{1.08, true});
  ASSERT_TRUE(outcome.reachedEnd) << outcome.error.toStdString();
  EXPECT_NEAR(outcome.seconds, 2 / 1.08, 0.02);
  EXPECT_NEAR(FrequencyHz(std::vector<float>(left.begin() + 14400, left.begin() + 62400), 48000),
              440, 1);
}

}  // namespace
