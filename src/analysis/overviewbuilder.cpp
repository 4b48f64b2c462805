#include "analysis/overviewbuilder.h"

#include <algorithm>
#include <cmath>

namespace {

std::uint8_t ToByte(double fraction) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255));
}

}  // namespace

OverviewBuilder::OverviewBuilder(int sampleRate) : blockFrames_(std::max(1, sampleRate / 100)) {}

void OverviewBuilder::Add(const float* interleavedStereo, int frames) {
  while (frames > 0) {
    const int taken = std::min(frames, blockFrames_ - inBlock_);
    float peak = blockPeak_;
    float energy = 0;
    for (int i = 0; i < 2 * taken; ++i) {
      peak = std::max(peak, std::fabs(interleavedStereo[i]));
      energy += interleavedStereo[i] * interleavedStereo[i];
    }
    blockPeak_ = peak;
    blockEnergy_ += energy;
    inBlock_ += taken;
    interleavedStereo += 2 * taken;
    frames -= taken;
    if (inBlock_ == blockFrames_) {
      CloseBlock();
    }
  }
}

void OverviewBuilder::CloseBlock() {
  peaks_.push_back(blockPeak_);
  energies_.push_back(blockEnergy_);
  blockPeak_ = 0;
  blockEnergy_ = 0;
  inBlock_ = 0;
}

WaveformOverview OverviewBuilder::Finish() {
  if (inBlock_ > 0) {
    CloseBlock();
  }
  const std::size_t blocks = peaks_.size();
  const std::size_t columns = std::min<std::size_t>(blocks, WaveformOverview::kColumns);
  WaveformOverview overview;
  overview.peak.reserve(columns);
  overview.rms.reserve(columns);
  for (std::size_t column = 0; column < columns; ++column) {
    const std::size_t first = column * blocks / columns;
    const std::size_t end = (column + 1) * blocks / columns;
    float peak = 0;
    double energy = 0;
    for (std::size_t block = first; block < end; ++block) {
      peak = std::max(peak, peaks_[block]);
      energy += energies_[block];
    }
    const double samples = 2.0 * static_cast<double>(end - first) * blockFrames_;
    overview.peak.push_back(ToByte(peak));
    overview.rms.push_back(ToByte(std::sqrt(energy / samples)));
  }
  return overview;
}
