#include "analysis/memorysound.h"
#include "analysis/songanalysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kSampleRate = 48000;
constexpr double kPi = 3.14159265358979323846;

// A stereo sine of `seconds` at `levelDbfs` (peak), both channels alike.
std::vector<float> Sine(double frequencyHz, double levelDbfs, double seconds) {
  const double amplitude = std::pow(10.0, levelDbfs / 20);
  std::vector<float> stereo(2 * static_cast<std::size_t>(seconds * kSampleRate));
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    stereo[2 * i] = stereo[2 * i + 1] =
        static_cast<float>(amplitude * std::sin(2 * kPi * frequencyHz * i / kSampleRate));
  }
  return stereo;
}

AnalysisResult Analyse(std::vector<float> stereo) {
  MemorySound sound(std::move(stereo), kSampleRate);
  return *AnalyseSound(sound, [] { return false; });
}

TEST(Loudness, OneKilohertzSineReadsItsLevelInLufs) {
  // The reference cases of EBU Tech 3341: a 1 kHz stereo sine at -23 dBFS reads -23.0 LUFS, at
  // -33 dBFS -33.0 LUFS. Its true peak is its sample peak.
  for (const double levelDbfs : {-23.0, -33.0}) {
    const AnalysisResult result = Analyse(Sine(1000, levelDbfs, 20));
    ASSERT_TRUE(result.hasLoudness);
    EXPECT_NEAR(result.loudnessLufs, levelDbfs, 0.1);
    EXPECT_NEAR(result.truePeakDbtp, levelDbfs, 0.2);
    EXPECT_NEAR(result.lengthSeconds, 20, 1e-9);
  }
}

TEST(Loudness, TruePeakSeesBetweenTheSamples) {
  // A sine at a quarter of the rate, sampled 45 degrees off its peaks: every sample is 3 dB
  // below the peak the sound reaches between them.
  std::vector<float> stereo(2 * 10 * kSampleRate);
  for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
    stereo[2 * i] = stereo[2 * i + 1] =
        static_cast<float>(0.5 * std::sin(kPi / 2 * static_cast<double>(i) + kPi / 4));
  }
  const AnalysisResult result = Analyse(std::move(stereo));
  EXPECT_NEAR(result.truePeakDbtp, 20 * std::log10(0.5), 0.5);
}

TEST(Loudness, SilenceHasNoLoudness) {
  EXPECT_FALSE(Analyse(std::vector<float>(2 * 5 * kSampleRate, 0.0f)).hasLoudness);
}

TEST(Overview, LoudSilentLoudHasAFlatMiddleThird) {
  std::vector<float> stereo = Sine(220, -6, 12);
  std::fill(stereo.begin() + 2 * 4 * kSampleRate, stereo.begin() + 2 * 8 * kSampleRate, 0.0f);
  const WaveformOverview overview = Analyse(std::move(stereo)).overview;
  ASSERT_EQ(overview.peak.size(), static_cast<std::size_t>(WaveformOverview::kColumns));
  ASSERT_EQ(overview.rms.size(), overview.peak.size());
  const int third = WaveformOverview::kColumns / 3;
  for (int column = 0; column < WaveformOverview::kColumns; ++column) {
    const auto at = static_cast<std::size_t>(column);
    if (column > third && column < 2 * third) {
      EXPECT_EQ(overview.peak[at], 0) << column;
      EXPECT_EQ(overview.rms[at], 0) << column;
    } else if (column < third - 1 || column > 2 * third + 1) {
      // -6 dBFS: a peak of half of full scale, an RMS of that over the square root of two.
      EXPECT_NEAR(overview.peak[at], 128, 2) << column;
      EXPECT_NEAR(overview.rms[at], 90, 4) << column;
    }
  }
}

TEST(Overview, ShortSoundHasAColumnPerTenMilliseconds) {
  EXPECT_EQ(Analyse(Sine(220, -6, 0.5)).overview.peak.size(), 50u);
}

}  // namespace
