#pragma once

#include <array>
#include <cstddef>
#include <vector>

// The highest level a stereo sound reaches between its samples as well as on them (true peak,
// after ITU-R BS.1770: four times oversampled). Its own 48-tap interpolator runs in single
// precision four phases at a time, a third of the cost of the loudness library's, and only
// over the stretches loud enough to pass the peak so far.
class TruePeakMeter {
public:
  TruePeakMeter();

  void Add(const float* interleavedStereo, int frames);
  // As a fraction of full scale.
  float Peak() const { return peak_; }

  static constexpr std::size_t kTapsPerPhase = 12;
  static constexpr std::size_t kPhases = 4;

private:
  // The interpolator runs over stretches of this many samples.
  static constexpr std::size_t kSpan = 64;
  // The highest of the samples between `samples[0]` and `samples[span - 1]` and those before.
  float SpanPeak(const float* samples, std::size_t span);

  // coefficients_[k][phase]: the k-th tap of each phase, so that one sample feeds all four.
  std::array<std::array<float, kPhases>, kTapsPerPhase> coefficients_{};
  // Per channel: the last kTapsPerPhase - 1 samples, then the block being measured.
  std::array<std::vector<float>, 2> history_;
  float gain_ = 0;              // the most any phase can amplify: the sum of its taps' sizes
  std::vector<float> between_;  // one phase's interpolated samples of a span
  float peak_ = 0;
};
