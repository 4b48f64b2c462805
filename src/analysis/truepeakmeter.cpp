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
  for (std::size_t phase = 0; phase < kPhases; ++phase) {
    float gain = 0;
    for (const auto& tap : coefficients_) {
      gain += std::fabs(tap[phase]);
    }
    gain_ = std::max(gain_, gain);
  }
  for (auto& channel : history_) {
    channel.assign(kTapsPerPhase - 1, 0.0f);
  }
}

void TruePeakMeter::Add(const float* interleavedStereo, int frames) {
  const auto count = static_cast<std::size_t>(frames);
  between_.resize(kSpan);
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
    for (std::size_t first = 0; first < count; first += kSpan) {
      const std::size_t span = std::min(kSpan, count - first);
      // A point between samples is never further from 0 than the samples it is made of times
      // the interpolator's gain: where those stay below the peak, no point between can pass it.
      const float* from = block + first - (kTapsPerPhase - 1);
      float loudest = 0;
      for (std::size_t i = 0; i < span + kTapsPerPhase - 1; ++i) {
        loudest = std::max(loudest, std::fabs(from[i]));
      }
      if (loudest * gain_ > peak) {
        peak = std::max(peak, SpanPeak(block + first, span));
      }
    }
    peak_ = peak;
    std::copy(samples.end() - (kTapsPerPhase - 1), samples.end(), samples.begin());
  }
}

float TruePeakMeter::SpanPeak(const float* samples, std::size_t span) {
  float peak = 0;
  // One phase at a time over the span, one tap at a time: plain multiply-adds over contiguous
  // samples, which the compiler turns into vector instructions.
  for (std::size_t phase = 0; phase < kPhases; ++phase) {
    std::fill(between_.begin(), between_.begin() + static_cast<std::ptrdiff_t>(span), 0.0f);
    for (std::size_t k = 0; k < kTapsPerPhase; ++k) {
      const float tap = coefficients_[k][phase];
      const float* from = samples - k;
      for (std::size_t i = 0; i < span; ++i) {
        between_[i] += tap * from[i];
      }
    }
    for (std::size_t i = 0; i < span; ++i) {
      peak = std::max(peak, std::fabs(between_[i]));
    }
  }
  return peak;
}
