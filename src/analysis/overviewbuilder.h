#pragma once

#include "analysis/analysisresult.h"
#include "analysis/levelsum.h"

#include <vector>

// Builds a song's WaveformOverview in one pass without knowing its length beforehand: the sound
// is kept as peak and energy per 10 ms block (8 bytes, so about 8.6 MB for three hours), which
// are merged into the columns at the end.
class OverviewBuilder {
public:
  explicit OverviewBuilder(int sampleRate);

  void Add(const float* interleavedStereo, int frames);
  WaveformOverview Finish();

private:
  void CloseBlock();

  int blockFrames_;
  int inBlock_ = 0;
  LevelSum block_;
  std::vector<float> peaks_;
  std::vector<float> energies_;  // sum of squares of each block
};
