// A song's levelling gain, measured on rendered sound: it comes before the DJ's volume, the
// headphones hear the levelled song, and a change is ramped.

#include "audiofixtures.h"
#include "enginetesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRate = OfflineEngine::kSampleRate;
constexpr double kToneRms = 0.5 / M_SQRT2;  // fixtures::Sine's

double DbToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

double Peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
  float peak = 0;
  for (std::size_t i = from; i < to; ++i) {
    peak = std::max(peak, std::fabs(samples[i]));
  }
  return peak;
}

TEST(Leveling, MultipliesTheSongBeforeTheVolumeAndTheHeadphonesHearItWithoutTheVolume) {
  const struct {
    double levelingDb;
    int volume;
    double volumeGain;
  } cases[] = {
      {0, 0, 1.0}, {-6, 0, 1.0}, {-6, -3000, 0.25}, {4, -3000, 0.25}, {-12, -1500, 0.5625}};
  const QString tone = fixtures::Sine(1000, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.levelingDb << " dB at volume " << c.volume);
    OfflineEngine offline;
    auto player = offline.Open(tone);
    ::Mixer& mixer = offline.engine->GetMixer();
    mixer.Lines().AssignChannel(player->Channel(), MixLines::DeckA);
    mixer.Cue().SetCue(MixLines::DeckA, true);
    ASSERT_TRUE(player->SetLeveling(c.levelingDb));
    ASSERT_TRUE(player->SetVolume(c.volume));
    ASSERT_TRUE(player->Run());
    // Split: the master on the left, the headphones on the right.
    offline.Render(kRate / 10, CueLayout::Split);  // past the start's fade-in
    const std::vector<float> out = offline.Render(kRate / 10, CueLayout::Split);
    const std::vector<float> right(out.begin() + 1, out.end());
    const double levelled = kToneRms * DbToGain(c.levelingDb);
    EXPECT_NEAR(Rms(LeftOf(out)), levelled * c.volumeGain, 1e-4);
    EXPECT_NEAR(Rms(LeftOf(right)), levelled, 1e-4);
  }
}

TEST(Leveling, AChangeWhilePlayingRampsWithoutAClick) {
  OfflineEngine offline;
  auto player = offline.Open(fixtures::Sine(1000, 2));
  ASSERT_TRUE(player->Run());
  const double ownStep = MaxStep(LeftOf(offline.Render(kRate / 10)));
  ASSERT_TRUE(player->SetLeveling(-12));
  const std::vector<float> during = LeftOf(offline.Render(kRate / 10));
  EXPECT_LE(MaxStep(during), ownStep * 1.03);
  // One cycle of the tone is 48 frames: the first is still near full level, and the level
  // stands at -12 dB once the ramp of about 10 ms has run.
  EXPECT_GT(Peak(during, 0, 48), 0.45);
  EXPECT_NEAR(Peak(during, 960, during.size()), 0.5 * DbToGain(-12), 1e-3);
}

}  // namespace
