/*
 * Feeds each stereo block to a libebur128 state in integrated mode and to a true-peak meter, then
 * reads the gated loudness and turns the peak into decibels.
 */
#include "analysis/loudnessmeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

LoudnessMeter::LoudnessMeter(int sampleRate)
    : state_(ebur128_init(2, static_cast<unsigned long>(sampleRate), EBUR128_MODE_I)) {}

LoudnessMeter::~LoudnessMeter() {
  if (state_ != nullptr) {
    ebur128_destroy(&state_);
  }
}

void LoudnessMeter::Add(const float* interleavedStereo, int frames) {
  // A state that failed to initialise is skipped, but the true peak is still measured.
  if (state_ != nullptr && frames > 0) {
    [[maybe_unused]] const int added =
        ebur128_add_frames_float(state_, interleavedStereo, static_cast<std::size_t>(frames));
  }
  truePeak_.Add(interleavedStereo, frames);
}

std::optional<LoudnessMeter::Reading> LoudnessMeter::Finish() const {
  double lufs = 0;
  if (state_ == nullptr || ebur128_loudness_global(state_, &lufs) != EBUR128_SUCCESS ||
      !std::isfinite(lufs)) {
    return std::nullopt;
  }
  const double peak = truePeak_.Peak();
  // A peak of 0.5 gives about -6.02 dBTP; silence gives negative infinity, because log10 of 0 is
  // undefined.
  return Reading{lufs, peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL};
}
