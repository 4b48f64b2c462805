#pragma once

#include <cmath>

// A low or high shelf on a stereo signal (the Audio EQ Cookbook's shelves, slope 1): frequencies
// past the corner are raised or lowered by the gain, the rest pass unchanged. A new gain glides
// there at kGlideDbPerSecond, the coefficients recomputed every kGlideFrames, so moving the
// tone controls never clicks. Audio thread only, apart from construction.
class ShelfFilter {
public:
  enum class Kind { Low, High };
  static constexpr int kGlideFrames = 32;
  static constexpr double kGlideDbPerSecond = 240;

  ShelfFilter(Kind kind, double cornerHz, int sampleRate);

  // A gain that is no number leaves the shelf flat.
  void SetTargetDb(double gainDb) { targetDb_ = std::isfinite(gainDb) ? gainDb : 0; }
  double CurrentDb() const { return currentDb_; }
  // Filters `frames` interleaved stereo frames in place.
  void Process(float* interleavedStereo, int frames);

private:
  void Design(double gainDb);
  void Glide();

  const Kind kind_;
  const double cornerHz_;
  const int sampleRate_;
  double targetDb_ = 0;
  double currentDb_ = 0;
  int untilGlide_ = 0;
  // Normalised coefficients (a0 = 1) and each channel's transposed direct form II state.
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double state_[2][2] = {{0, 0}, {0, 0}};
};
