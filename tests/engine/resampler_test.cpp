// The resampler on its own: what passes, what is kept out, and where the output lies in the input.

#include "enginetesting.h"

#include "engine/mix/resampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An endless tone of `cyclesPerFrame`: a sine on the left, a cosine on the right, so the channels
// differ.
class ToneInput : public Resampler::Input {
public:
  explicit ToneInput(double cyclesPerFrame) : cyclesPerFrame_(cyclesPerFrame) {}
  static constexpr double kAmplitude = 0.5;

  double At(double frame) const {
    return kAmplitude * std::sin(2 * M_PI * cyclesPerFrame_ * frame);
  }
  double RightAt(double frame) const {
    return kAmplitude * std::cos(2 * M_PI * cyclesPerFrame_ * frame);
  }
  void Read(float* interleavedStereo, int frames) override {
    for (int i = 0; i < frames; ++i, ++read_) {
      interleavedStereo[2 * i] = static_cast<float>(At(read_));
      interleavedStereo[2 * i + 1] = static_cast<float>(RightAt(read_));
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

std::vector<float> Render(Resampler& resampler, int frames, Resampler::Ratio step) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames));
  resampler.Render(out.data(), frames, step);
  return out;
}

double Value(Resampler::Ratio step) {
  return static_cast<double>(step.inputFrames) / step.outputFrames;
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
      ASSERT_NEAR(out[2 * i], tone.At(position), 2e-5)
          << "frame " << i << " of " << block.from << " to " << block.to;
      ASSERT_NEAR(out[2 * i + 1], tone.RightAt(position), 2e-5) << "frame " << i;
      position += block.from + slope * (i + 0.5);
    }
  }
}

// A step given as a ratio plays the same filter as the step given as a number, on both channels.
class ResamplerRatioTest : public ::testing::TestWithParam<Resampler::Ratio> {};

TEST_P(ResamplerRatioTest, MatchesTheSameStepAsANumber) {
  const Resampler::Ratio step = GetParam();
  ToneInput tone(0.09);
  ToneInput sameTone(0.09);
  Resampler byRatio(tone);
  Resampler byNumber(sameTone);
  const std::vector<float> out = Render(byRatio, 8192, step);
  const std::vector<float> expected = Render(byNumber, 8192, Value(step), Value(step));
  std::vector<float> difference(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    difference[i] = out[i] - expected[i];
  }
  EXPECT_LT(20 * std::log10(Rms(difference) / Rms(expected)), -100);
}

// 44.1 kHz (and in lowest terms), 48 kHz on a 44.1 kHz output, 96, 88.2 (cut off lower), 24, 32
// and 11.025 kHz on 48 kHz, and a ratio too fine for a grid.
INSTANTIATE_TEST_SUITE_P(
    Ratios, ResamplerRatioTest,
    ::testing::Values(Resampler::Ratio{44100, 48000}, Resampler::Ratio{147, 160},
                      Resampler::Ratio{48000, 44100}, Resampler::Ratio{2, 1},
                      Resampler::Ratio{147, 80}, Resampler::Ratio{1, 2}, Resampler::Ratio{2, 3},
                      Resampler::Ratio{147, 640}, Resampler::Ratio{44100, 48001}),
    [](const auto& info) {
      return std::to_string(info.param.inputFrames) + "_" + std::to_string(info.param.outputFrames);
    });

TEST(ResamplerTest, BlocksOfAnySizeJoinSeamlessly) {
  constexpr Resampler::Ratio kStep{44100, 48000};
  ToneInput tone(0.09);
  ToneInput sameTone(0.09);
  Resampler inBlocks(tone);
  Resampler inOne(sameTone);
  std::vector<float> out;
  const int sizes[] = {1, 7, 333, 2, 1000, 63, 64, 129};
  for (int i = 0; out.size() < 2 * 20000; ++i) {
    const std::vector<float> block = Render(inBlocks, sizes[i % std::size(sizes)], kStep);
    out.insert(out.end(), block.begin(), block.end());
  }
  EXPECT_EQ(out, Render(inOne, static_cast<int>(out.size() / 2), kStep));
}

// A pitch moved away from normal speed and back: the output follows the same steps given as
// numbers throughout. Back at normal speed the position lies between the grid's fractions and
// moves onto the grid gently (by less than one fraction, never at once); leaving the grid
// carries on from the exact fraction.
TEST(ResamplerTest, StepsOnAndOffTheGridJoinSeamlessly) {
  constexpr Resampler::Ratio kNormal{44100, 48000};
  const double normal = Value(kNormal);
  const double faster = normal * 1.05;
  constexpr double kRatio = 0;  // a block at kNormal, given as the ratio
  const struct {
    int frames;
    double from;
    double to;
  } blocks[] = {{1000, kRatio, kRatio}, {333, normal, faster}, {517, faster, faster},
                {301, faster, normal},  {7, kRatio, kRatio},   {1000, kRatio, kRatio},
                {1000, kRatio, kRatio}, {256, normal, faster}, {256, faster, normal},
                {256, kRatio, kRatio}};
  ToneInput tone(0.004);
  ToneInput sameTone(0.004);
  Resampler resampler(tone);
  Resampler byNumbers(sameTone);
  double lastDifference = 0;
  int frame = 0;
  for (const auto& block : blocks) {
    const bool byRatio = block.from == kRatio;
    const std::vector<float> out = byRatio ? Render(resampler, block.frames, kNormal)
                                           : Render(resampler, block.frames, block.from, block.to);
    const std::vector<float> expected = byRatio
                                            ? Render(byNumbers, block.frames, normal, normal)
                                            : Render(byNumbers, block.frames, block.from, block.to);
    for (std::size_t i = 0; i < out.size(); ++i, ++frame) {
      // One grid fraction of a frame at the tone's steepest slope.
      const double difference = out[i] - expected[i];
      ASSERT_LT(std::abs(difference), 2 * M_PI * 0.004 * ToneInput::kAmplitude / 160 + 2e-6)
          << "sample " << frame;
      if (i % 2 == 0) {
        ASSERT_LT(std::abs(difference - lastDifference), 1e-6) << "frame " << frame / 2;
        lastDifference = difference;
      }
    }
  }
}

// Ten minutes of a 44.1 kHz song on a 48 kHz output consume exactly 441 input frames per 480
// output frames: at the end the position lies on a whole frame, where the same speed passes
// the frames unchanged.
TEST(ResamplerTest, ARatioConsumesExactlyItsInputOverALongRun) {
  ToneInput tone(0.01);
  Resampler resampler(tone);
  constexpr long kRatios = 10 * 60 * 100;  // of 480 output frames each
  std::vector<float> block(2 * 480);
  for (long i = 0; i < kRatios; ++i) {
    resampler.Render(block.data(), 480, Resampler::Ratio{44100, 48000});
  }
  const std::vector<float> out = Render(resampler, 100, 1.0, 1.0);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(out[2 * i], static_cast<float>(tone.At(441 * kRatios + i))) << i;
  }
}

}  // namespace
