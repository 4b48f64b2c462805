#pragma once

#include <cstdint>

// The highest sample and the energy of a run of interleaved stereo frames, added a block at a
// time, and the two as the bytes of a waveform's column (a fraction of full scale in 0..255).
class LevelSum {
public:
  LevelSum() = default;
  LevelSum(float peak, double energy, std::int64_t samples)
      : peak_(peak), energy_(energy), samples_(samples) {}

  void Add(const float* interleavedStereo, int frames);
  void Add(const LevelSum& other);

  float Peak() const { return peak_; }
  double Energy() const { return energy_; }
  bool Empty() const { return samples_ == 0; }
  std::uint8_t PeakByte() const;
  std::uint8_t RmsByte() const;

private:
  float peak_ = 0;
  double energy_ = 0;  // the sum of the squares of the samples
  std::int64_t samples_ = 0;
};
