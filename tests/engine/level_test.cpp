// The volume taper of the players and the limiter on the master.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/mix/limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr int kRate = OfflineEngine::kSampleRate;

// Volumes are in hundredths of a decibel from -6000 to 0, and the gain is the square of (volume +
// 6000) / 6000: -4500 gives 0.25, squared 0.0625; -1500 gives 0.75, squared 0.5625.
TEST(VolumeTaper, GainIsTheSquareOfTheSliderFraction) {
  const struct {
    int volume;
    double gain;  // -inf, -24, -12, -5, 0 dB
  } cases[] = {{-6000, 0.0}, {-4500, 0.0625}, {-3000, 0.25}, {-1500, 0.5625}, {0, 1.0}};
  const QString tone = fixtures::Sine(1000, 2);
  for (const auto& c : cases) {
    // A fresh engine for each case, so no earlier volume or ramp carries into the next
    // measurement.
    OfflineEngine offline;
    auto player = offline.Open(tone);
    ASSERT_TRUE(player->SetVolume(c.volume));
    ASSERT_TRUE(player->Run());
    const std::vector<float> left = LeftOf(offline.Render(kRate / 2), kRate / 10);
    // 0.5 / sqrt(2) is the RMS of a sine of peak 0.5, so the expected RMS is the tone's own RMS
    // times the case's gain.
    EXPECT_NEAR(Rms(left), 0.5 / std::sqrt(2.0) * c.gain, 1e-4) << c.volume;
  }
}

// Interleaved stereo, frames * 2 samples, uniform in [-peak, peak]; the seed makes every run the
// same. The size_t cast keeps frames * 2 from overflowing int.
std::vector<float> Noise(float peak, int frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-peak, peak);
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
  for (float& s : samples) {
    s = sample(random);
  }
  return samples;
}

TEST(Limiter, BelowTheCeilingEverySamplePassesBitForBit) {
  Limiter limiter(kRate);
  // A peak equal to the ceiling keeps every sample at or below it, so the limiter should leave
  // each one unchanged; EXPECT_EQ compares the floats exactly.
  std::vector<float> quiet = Noise(Limiter::kCeiling, kRate, 1);
  const std::vector<float> original = quiet;
  limiter.Process(quiet.data(), kRate);
  EXPECT_EQ(quiet, original);

  // After a loud stretch it recovers, and is exactly transparent again.
  std::vector<float> loud = Noise(3.0f, kRate / 10, 2);
  // The same limiter carries its state through the loud burst and the five quieter seconds; the
  // exact comparison below passes only if its gain has come fully back.
  limiter.Process(loud.data(), kRate / 10);
  std::vector<float> after = Noise(0.5f, 5 * kRate, 3);
  limiter.Process(after.data(), 5 * kRate);
  std::vector<float> later = Noise(Limiter::kCeiling, kRate / 10, 4);
  const std::vector<float> laterOriginal = later;
  limiter.Process(later.data(), kRate / 10);
  EXPECT_EQ(later, laterOriginal);
}

TEST(Limiter, NoSamplePassesTheCeiling) {
  Limiter limiter(kRate);
  for (float peak : {1.0f, 2.0f, 8.0f, 1000.0f}) {
    // Each peak also seeds its own noise (1, 2, 8, 1000). The one limiter keeps its state from one
    // peak to the next.
    std::vector<float> samples = Noise(peak, kRate / 4, static_cast<unsigned>(peak));
    limiter.Process(samples.data(), kRate / 4);
    const float loudest =
        std::fabs(*std::max_element(samples.begin(), samples.end(),
                                    [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
    EXPECT_LE(loudest, Limiter::kCeiling) << peak;
  }
}

// Two decks at full volume playing full-scale tones: what automix does at every change.
TEST(Limiter, TwoFullScaleDecksStayUnderTheCeilingWithoutAudibleDistortion) {
  const auto fullScaleTone = [](int frequencyHz) {
    return fixtures::Ffmpeg(
        QString("full-scale-%1.wav").arg(frequencyHz),
        {"-f", "lavfi", "-i",
         QString("aevalsrc=sin(2*PI*%1*t)|sin(2*PI*%1*t):s=48000:d=3").arg(frequencyHz), "-c:a",
         "pcm_f32le"});
  };
  OfflineEngine offline;
  auto deckA = offline.Open(fullScaleTone(1000));
  auto deckB = offline.Open(fullScaleTone(1500));
  ASSERT_TRUE(deckA->Run());
  ASSERT_TRUE(deckB->Run());
  const std::vector<float> mix = offline.Render(2 * kRate);
  const float loudest = std::fabs(*std::max_element(
      mix.begin(), mix.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
  EXPECT_LE(loudest, Limiter::kCeiling);
  // The lower bound shows that the limiter reaches the ceiling rather than pulling the mix well
  // below it.
  EXPECT_GT(loudest, Limiter::kCeiling * 0.99f);
  // Once the gain has settled, all but the two tones lies at least 50 dB below them.
  const std::vector<float> settled = LeftOf(mix, kRate / 2, kRate);
  EXPECT_LT(ResidualDb(settled, {1000.0, 1500.0}, kRate), -50.0);
}

}  // namespace
