// The resampler on its own: what passes, what is kept out, and where the output lies in the input.

#include "enginetesting.h"

#include "engine/mix/resampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An endless sine of `cyclesPerFrame`, the same on both channels.
class ToneInput : public Resampler::Input {
public:
  explicit ToneInput(double cyclesPerFrame) : cyclesPerFrame_(cyclesPerFrame) {}
  static constexpr double kAmplitude = 0.5;

  double At(double frame) const { return kAmplitude * std::sin(2 * M_PI * cyclesPerFrame_ * frame); }
  void Read(float* interleavedStereo, int frames) override {
    for (int i = 0; i < frames; ++i, ++read_) {
      interleavedStereo[2 * i] = interleavedStereo[2 * i + 1] = static_cast<float>(At(read_));
    }
  }

private:
  double cyclesPerFrame_;
  long read_ = 0;
};

std::vector<float> Render(Resampler& resampler, int frames, double stepFrom, double stepTo) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  resampler.Render(out.data(), frames, stepFrom, stepTo);
  return out;
}

struct ResponseCase {
  const char* name;
  double cyclesPerInputFrame;
  double step;
  double minGainDb;
  double maxGainDb;
};

class ResamplerResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResamplerResponseTest, GainOfATone) {
  const ResponseCase& c = GetParam();
  ToneInput tone(c.cyclesPerInputFrame);
  Resampler resampler(tone);
  Render(resampler, 1024, c.step, c.step);  // past the start
  const double level = Rms(LeftOf(Render(resampler, 8192, c.step, c.step)));
  const double gainDb = 20 * std::log10(level / (ToneInput::kAmplitude / std::sqrt(2.0)));
  EXPECT_GE(gainDb, c.minGainDb) << c.name;
  EXPECT_LE(gainDb, c.maxGainDb) << c.name;
}

// A 44.1 kHz track on a 48 kHz output plays at a step of 0.919 at normal speed. Speeding up
// moves tones above the output's Nyquist frequency: they must be kept out, not folded back
// into the audible band (at a step of 1.5, 0.45 of the input rate would fold to 15.6 kHz).
INSTANTIATE_TEST_SUITE_P(
    Cases, ResamplerResponseTest,
    ::testing::Values(ResponseCase{"low tone", 0.02, 0.919, -0.01, 0.01},
                      ResponseCase{"18.5 kHz of a 44.1 kHz track", 0.42, 0.919, -0.05, 0.05},
                      ResponseCase{"top of the band while speeding up", 0.3, 1.16, -0.05, 0.05},
                      ResponseCase{"fold-back at 1.5", 0.45, 1.5, -200, -90},
                      ResponseCase{"fold-back at 2", 0.35, 2.0, -200, -90}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ResamplerTest, SameSpeedPassesTheFramesUnchanged) {
  ToneInput tone(0.01);
  Resampler resampler(tone);
  const std::vector<float> out = Render(resampler, 2000, 1.0, 1.0);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(out[2 * i], static_cast<float>(tone.At(i))) << i;
  }
}

// Each output frame lies where the steps so far put it, also while the step glides from one
// speed to another across a block.
TEST(ResamplerTest, OutputFollowsTheSteps) {
  ToneInput tone(0.004);
  Resampler resampler(tone);
  const struct {
    double from;
    double to;
  } blocks[] = {{1.0, 1.0}, {1.0, 1.16}, {1.16, 1.16}, {1.16, 0.84}, {0.84, 0.84}, {0.84, 2.5}};
  double position = 0;
  for (const auto& block : blocks) {
    const std::vector<float> out = Render(resampler, 1000, block.from, block.to);
    const double slope = (block.to - block.from) / 1000;
    for (int i = 0; i < 1000; ++i) {
      ASSERT_NEAR(out[2 * i], tone.At(position), 2e-5) << "frame " << i << " of " << block.from
                                                       << " to " << block.to;
      position += block.from + slope * (i + 0.5);
    }
  }
}

}  // namespace
