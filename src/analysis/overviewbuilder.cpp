/*
 * Collects peak and energy per block of a hundredth of a second, then groups the blocks evenly
 * into at most kColumns columns and rates each column's peak and RMS.
 */
#include "analysis/overviewbuilder.h"

#include <algorithm>

// At 44.1 kHz a block is 441 frames; a rate below 100 still gets one-frame blocks.
OverviewBuilder::OverviewBuilder(int sampleRate) : blockFrames_(std::max(1, sampleRate / 100)) {}

void OverviewBuilder::Add(const float* interleavedStereo, int frames) {
  while (frames > 0) {
    const int taken = std::min(frames, blockFrames_ - inBlock_);
    block_.Add(interleavedStereo, taken);
    inBlock_ += taken;
    interleavedStereo += 2 * taken;
    frames -= taken;
    if (inBlock_ == blockFrames_) {
      CloseBlock();
    }
  }
}

void OverviewBuilder::CloseBlock() {
  peaks_.push_back(block_.Peak());
  energies_.push_back(static_cast<float>(block_.Energy()));
  block_ = {};
  inBlock_ = 0;
}

WaveformOverview OverviewBuilder::Finish() {
  // The last block, short or not, holds as many frames as were added to it.
  const int lastBlockFrames = inBlock_ > 0 ? inBlock_ : blockFrames_;
  if (inBlock_ > 0) {
    CloseBlock();
  }
  const std::size_t blocks = peaks_.size();
  const std::size_t columns = std::min<std::size_t>(blocks, WaveformOverview::kColumns);
  WaveformOverview overview;
  overview.peak.reserve(columns);
  overview.rms.reserve(columns);
  for (std::size_t column = 0; column < columns; ++column) {
    // Integer division spreads the blocks evenly: with 5 blocks and 2 columns, column 0 takes
    // blocks 0 and 1, and column 1 takes blocks 2 to 4.
    const std::size_t first = column * blocks / columns;
    const std::size_t end = (column + 1) * blocks / columns;
    LevelSum sum;
    for (std::size_t block = first; block < end; ++block) {
      // Only the last block can be short, and its true frame count keeps the column's RMS from
      // being diluted.
      const int frames = block + 1 == blocks ? lastBlockFrames : blockFrames_;
      sum.Add(LevelSum(peaks_[block], energies_[block], 2 * std::int64_t{frames}));
    }
    overview.peak.push_back(sum.PeakByte());
    overview.rms.push_back(sum.RmsByte());
  }
  return overview;
}
