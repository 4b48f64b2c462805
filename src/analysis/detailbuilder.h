#pragma once

#include "analysis/analysisresult.h"
#include "analysis/levelsum.h"

#include <cstdint>

// Builds a song's WaveformDetail in one pass: column n holds the frames from n / 150 s up to
// (n + 1) / 150 s (whole frames, so at any sample rate the columns stay on the song's time), the
// last one those left.
class DetailBuilder {
public:
  explicit DetailBuilder(int sampleRate);

  void Add(const float* interleavedStereo, int frames);
  WaveformDetail Finish();

private:
  void CloseColumn();
  std::int64_t ColumnEnd() const;

  int sampleRate_;
  std::int64_t frame_ = 0;      // frames added so far
  std::int64_t columnEnd_ = 0;  // the frame the column being filled ends before
  LevelSum column_;
  WaveformDetail detail_;
};
