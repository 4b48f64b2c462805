/*
 * Turns blocks of interleaved stereo into detail columns: Add cuts each block at column edges,
 * CloseColumn appends the levels of a full column and moves the edge on, and Finish closes the
 * last column, which may be partial.
 */
#include "analysis/detailbuilder.h"

#include <algorithm>

DetailBuilder::DetailBuilder(int sampleRate) : sampleRate_(sampleRate) { columnEnd_ = ColumnEnd(); }

// The first frame at or after the time the next column starts.
std::int64_t DetailBuilder::ColumnEnd() const {
  const auto columns = static_cast<std::int64_t>(detail_.peak.size()) + 1;
  const std::int64_t perSecond = WaveformDetail::kColumnsPerSecond;
  // Rounded up: at 44100 Hz, column 0 ends before frame 294 (44100 / 150) and column 1 before
  // frame 588.
  return (columns * sampleRate_ + perSecond - 1) / perSecond;
}

void DetailBuilder::Add(const float* interleavedStereo, int frames) {
  while (frames > 0) {
    // A block is cut where the current column ends, so no column takes frames that belong to the
    // next.
    const auto taken = static_cast<int>(std::min<std::int64_t>(frames, columnEnd_ - frame_));
    column_.Add(interleavedStereo, taken);
    frame_ += taken;
    interleavedStereo += 2 * taken;
    frames -= taken;
    if (frame_ == columnEnd_) {
      CloseColumn();
    }
  }
}

void DetailBuilder::CloseColumn() {
  detail_.peak.push_back(column_.PeakByte());
  detail_.rms.push_back(column_.RmsByte());
  column_ = {};
  columnEnd_ = ColumnEnd();
}

WaveformDetail DetailBuilder::Finish() {
  if (!column_.Empty()) {
    CloseColumn();
  }
  return std::move(detail_);
}
