#include "engine/mix/limiter.h"

#include <algorithm>
#include <cmath>

namespace {
// Close enough to full gain to be full gain again, so the limiter is exactly transparent once
// it has recovered.
constexpr double kRecovered = 1.0 - 1e-6;

bool StaysBelow(const float* interleavedStereo, int frames, float ceiling) {
  bool below = true;
  for (int i = 0; i < 2 * frames; ++i) {
    below &= std::fabs(interleavedStereo[i]) <= ceiling;
  }
  return below;
}
}  // namespace

Limiter::Limiter(int sampleRate)
    : holdFrames_(static_cast<int>(kHoldSeconds * sampleRate)),
      releaseStep_(1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate))) {}

void Limiter::Process(float* interleavedStereo, int frames) {
  if (!std::isfinite(gain_)) {
    gain_ = 1.0;  // a gain that is no number would pass every sample as NaN from now on
    holdRemaining_ = 0;
  }
  // At full gain a block below the ceiling passes untouched: one scan, without the
  // frame-by-frame gain.
  if (gain_ == 1.0 && StaysBelow(interleavedStereo, frames, kCeiling)) {
    return;
  }
  for (int i = 0; i < frames; ++i) {
    float& left = interleavedStereo[2 * i];
    float& right = interleavedStereo[2 * i + 1];
    if (gain_ < 1.0) {
      if (holdRemaining_ > 0) {
        --holdRemaining_;
      } else {
        gain_ += (1.0 - gain_) * releaseStep_;
        if (gain_ >= kRecovered) {
          gain_ = 1.0;
        }
      }
    }
    const double peak = std::max(std::fabs(left), std::fabs(right));
    if (peak * gain_ > kCeiling) {
      gain_ = kCeiling / peak;
      holdRemaining_ = holdFrames_;
    }
    if (gain_ != 1.0) {
      // Rounding may leave a product a hair above the ceiling: it is held there.
      const auto gain = static_cast<float>(gain_);
      left = std::clamp(left * gain, -kCeiling, kCeiling);
      right = std::clamp(right * gain, -kCeiling, kCeiling);
    }
  }
}
