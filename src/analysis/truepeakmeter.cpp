#include "analysis/truepeakmeter.h"

#include <algorithm>
#include <cmath>

TruePeakMeter::TruePeakMeter() {
  // A windowed sinc (Blackman) at the original rate's Nyquist frequency, each phase scaled to
  // pass a steady level unchanged.
  constexpr double kLast = kTapsPerPhase * kPhases - 1;
  constexpr double kPi = 3.14159265358979323846;
  for (std::size_t phase = 0; phase < kPhases; ++phase) {
    double sum = 0;
    for (std::size_t k = 0; k < kTapsPerPhase; ++k) {
      const auto n = static_cast<double>(k * kPhases + phase);
      const double x = (n - kLast / 2) / kPhases;
      const double sinc = x == 0 ? 1 : std::sin(kPi * x) / (kPi * x);
      const double window =
          0.42 - 0.5 * std::cos(2 * kPi * n / kLast) + 0.08 * std::cos(4 * kPi * n / kLast);
      coefficients_[k][phase] = static_cast<float>(sinc * window);
      sum += sinc * window;
    }
    for (auto& tap : coefficients_) {
      tap[phase] /= static_cast<float>(sum);
    }
  }
  for (auto& channel : history_) {
    channel.assign(kTapsPerPhase - 1, 0.0f);
  }
}

void TruePeakMeter::Add(const float* interleavedStereo, int frames) {
  const auto count = static_cast<std::size_t>(frames);
  between_.resize(count);
  for (std::size_t channel = 0; channel < 2; ++channel) {
    std::vector<float>& samples = history_[channel];
    samples.resize(kTapsPerPhase - 1 + count);
    float* block = samples.data() + kTapsPerPhase - 1;
    for (std::size_t i = 0; i < count; ++i) {
      block[i] = interleavedStereo[2 * i + channel];
    }
    float peak = peak_;
    for (std::size_t i = 0; i < count; ++i) {
      peak = std::max(peak, std::fabs(block[i]));
    }
    // One phase at a time over the whole block, one tap at a time: plain multiply-adds over
    // contiguous samples, which the compiler turns into vector instructions.
    for (std::size_t phase = 0; phase < kPhases; ++phase) {
      std::fill(between_.begin(), between_.end(), 0.0f);
      for (std::size_t k = 0; k < kTapsPerPhase; ++k) {
        const float tap = coefficients_[k][phase];
        const float* from = block - k;
        for (std::size_t i = 0; i < count; ++i) {
          between_[i] += tap * from[i];
        }
      }
      for (std::size_t i = 0; i < count; ++i) {
        peak = std::max(peak, std::fabs(between_[i]));
      }
    }
    peak_ = peak;
    std::copy(samples.end() - (kTapsPerPhase - 1), samples.end(), samples.begin());
  }
}
