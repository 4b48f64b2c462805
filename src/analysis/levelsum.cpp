/*
 * Adds up the peak and the sum of squares of stereo samples, merges two such sums, and turns the
 * peak and the root-mean-square level into bytes of full scale.
 */
#include "analysis/levelsum.h"

#include <algorithm>
#include <cmath>

namespace {

// Out-of-range values saturate at 0 or 255, so clipped sound reads 255; 0.5 becomes lround(127.5)
// = 128.
std::uint8_t ToByte(double fraction) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255));
}

}  // namespace

void LevelSum::Add(const float* interleavedStereo, int frames) {
  float peak = peak_;
  float energy = 0;
  for (int i = 0; i < 2 * frames; ++i) {
    peak = std::max(peak, std::fabs(interleavedStereo[i]));
    energy += interleavedStereo[i] * interleavedStereo[i];
  }
  peak_ = peak;
  energy_ += energy;
  samples_ += 2 * frames;
}

void LevelSum::Add(const LevelSum& other) {
  peak_ = std::max(peak_, other.peak_);
  energy_ += other.energy_;
  samples_ += other.samples_;
}

std::uint8_t LevelSum::PeakByte() const { return ToByte(peak_); }

std::uint8_t LevelSum::RmsByte() const {
  // An empty sum reads 0 instead of dividing by zero.
  return ToByte(samples_ > 0 ? std::sqrt(energy_ / static_cast<double>(samples_)) : 0.0);
}
