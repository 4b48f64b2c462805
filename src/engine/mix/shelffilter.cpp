#include "engine/mix/shelffilter.h"

#include <algorithm>
#include <cmath>

ShelfFilter::ShelfFilter(Kind kind, double cornerHz, int sampleRate)
    : kind_(kind), cornerHz_(cornerHz), sampleRate_(sampleRate) {
  Design(0);
}

void ShelfFilter::Design(double gainDb) {
  const double a = std::pow(10.0, gainDb / 40.0);
  const double w0 = 2 * M_PI * cornerHz_ / sampleRate_;
  const double cosW = std::cos(w0);
  const double alpha = std::sin(w0) / 2 * std::sqrt(2.0);  // slope 1
  const double root = 2 * std::sqrt(a) * alpha;
  const double sign = kind_ == Kind::Low ? 1.0 : -1.0;
  // The cookbook's low shelf; the high shelf is the same with the signs of cos(w0) turned.
  const double b0 = a * ((a + 1) - sign * (a - 1) * cosW + root);
  const double b1 = sign * 2 * a * ((a - 1) - sign * (a + 1) * cosW);
  const double b2 = a * ((a + 1) - sign * (a - 1) * cosW - root);
  const double a0 = (a + 1) + sign * (a - 1) * cosW + root;
  const double a1 = -sign * 2 * ((a - 1) + sign * (a + 1) * cosW);
  const double a2 = (a + 1) + sign * (a - 1) * cosW - root;
  b0_ = b0 / a0;
  b1_ = b1 / a0;
  b2_ = b2 / a0;
  a1_ = a1 / a0;
  a2_ = a2 / a0;
}

void ShelfFilter::Glide() {
  if (currentDb_ == targetDb_) {
    return;
  }
  const double step = kGlideDbPerSecond * kGlideFrames / sampleRate_;
  currentDb_ = targetDb_ > currentDb_ ? std::min(targetDb_, currentDb_ + step)
                                      : std::max(targetDb_, currentDb_ - step);
  Design(currentDb_);
}

void ShelfFilter::Process(float* interleavedStereo, int frames) {
  if (currentDb_ == 0 && targetDb_ == 0 && state_[0][0] == 0 && state_[1][0] == 0) {
    return;  // flat and at rest: nothing to do
  }
  for (int i = 0; i < frames; ++i) {
    if (untilGlide_-- == 0) {
      untilGlide_ = kGlideFrames - 1;
      Glide();
    }
    for (int c = 0; c < 2; ++c) {
      double* s = state_[c];
      const double in = interleavedStereo[2 * i + c];
      const double out = b0_ * in + s[0];
      s[0] = b1_ * in - a1_ * out + s[1];
      s[1] = b2_ * in - a2_ * out;
      interleavedStereo[2 * i + c] = static_cast<float>(out);
    }
  }
  const double stateSize = std::abs(state_[0][0]) + std::abs(state_[1][0]) +
                           std::abs(state_[0][1]) + std::abs(state_[1][1]);
  // A flat filter's state decays to denormals and never quite to 0: let it rest. A state that
  // is not finite would stay so for good, and silence the master: start again from rest.
  if (!std::isfinite(stateSize) || (currentDb_ == 0 && targetDb_ == 0 && stateSize < 1e-12)) {
    state_[0][0] = state_[0][1] = state_[1][0] = state_[1][1] = 0;
  }
}
