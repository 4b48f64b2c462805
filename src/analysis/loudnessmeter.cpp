#include "analysis/loudnessmeter.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

LoudnessMeter::LoudnessMeter(int sampleRate)
    : state_(ebur128_init(2, static_cast<unsigned long>(sampleRate),
                          EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)) {}

LoudnessMeter::~LoudnessMeter() {
  if (state_ != nullptr) ebur128_destroy(&state_);
}

void LoudnessMeter::Add(const float* interleavedStereo, int frames) {
  if (state_ != nullptr && frames > 0) {
    [[maybe_unused]] const int added =
        ebur128_add_frames_float(state_, interleavedStereo, static_cast<std::size_t>(frames));
  }
}

std::optional<LoudnessMeter::Reading> LoudnessMeter::Finish() const {
  double lufs = 0;
  if (state_ == nullptr || ebur128_loudness_global(state_, &lufs) != EBUR128_SUCCESS ||
      !std::isfinite(lufs)) {
    return std::nullopt;
  }
  double peak = 0;
  for (unsigned channel = 0; channel < 2; ++channel) {
    double channelPeak = 0;
    if (ebur128_true_peak(state_, channel, &channelPeak) == EBUR128_SUCCESS) {
      peak = std::max(peak, channelPeak);
    }
  }
  return Reading{lufs, peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL};
}
