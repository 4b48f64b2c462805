#pragma once

#include "analysis/analysisresult.h"

#include <cstdint>
#include <vector>

// Builds a song's WaveformOverview in one pass without knowing its length beforehand: the sound
// is kept as peak and energy per 10 ms block, which are merged into the columns at the end.
class OverviewBuilder {
public:
  explicit OverviewBuilder(int sampleRate);

  void Add(const float* interleavedStereo, int frames);
  WaveformOverview Finish();

private:
  void CloseBlock();

  int blockFrames_;
  int inBlock_ = 0;
  float blockPeak_ = 0;
  double blockEnergy_ = 0;
  std::vector<float> peaks_;
  std::vector<double> energies_;  // sum of squares of each block
};
