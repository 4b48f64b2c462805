#include "analysis/keydetector.h"

#include "beats/musicalkey.h"

#include <dsp/keydetection/GetKeyMode.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTuningHz = 440;
// The detector averages the chroma of this many seconds before it weighs the keys: a couple of
// chords, so that each key is weighed on its chords, not on a lone note.
constexpr double kChromaAverageSeconds = 2;
constexpr double kMedianSeconds = 2;
// A stretch whose root-mean-square level is below this (about -60 dBFS) weighs nothing.
constexpr double kQuietestLevel = 0.001;
// A key whose strength (a correlation with its profile), on average over the stretches heard,
// is below this is no key: drums alone weigh about 0.2, songs with chords 0.3 and more.
constexpr double kWeakestKey = 0.25;

}  // namespace

KeyDetector::KeyDetector(int sampleRate)
    : detector_(std::make_unique<GetKeyMode>(sampleRate, kTuningHz, kChromaAverageSeconds,
                                             kMedianSeconds)),
      block_(detector_->getBlockSize()) {}

KeyDetector::~KeyDetector() = default;

void KeyDetector::Add(const float* samples, int count) {
  while (count > 0) {
    const auto taken = std::min(static_cast<std::size_t>(count), block_.size() - filled_);
    std::copy(samples, samples + taken, block_.begin() + static_cast<std::ptrdiff_t>(filled_));
    filled_ += taken;
    samples += taken;
    count -= static_cast<int>(taken);
    if (filled_ == block_.size()) {
      Process();
    }
  }
}

void KeyDetector::Process() {
  double energy = 0;
  for (const double sample : block_) {
    energy += sample * sample;
  }
  filled_ = 0;
  if (std::sqrt(energy / static_cast<double>(block_.size())) < kQuietestLevel) {
    return;
  }
  detector_->process(block_.data());
  // The detector's strengths are of the keys in musicalkey.h's order: C..B major, C..B minor.
  const double* strengths = detector_->getKeyStrengths();
  for (std::size_t key = 0; key < strengths_.size(); ++key) {
    strengths_[key] += strengths[key];
  }
  ++stretches_;
}

int KeyDetector::Finish() {
  const auto strongest = std::max_element(strengths_.begin(), strengths_.end());
  if (stretches_ == 0 || *strongest / stretches_ < kWeakestKey) {
    return kNoKey;
  }
  return static_cast<int>(strongest - strengths_.begin()) + 1;
}
