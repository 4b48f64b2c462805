/*
 * Holds a loop's bounds and maps readings and heard positions that reach its end back to its
 * start: a reading copies FramesBeforeEnd frames, resumes at Wrapped, and BlendSeam crossfades the
 * seam Set sized. After Clear, IsActive is false and every mapping returns its input unchanged.
 */
#include "engine/mix/looprange.h"

#include <algorithm>
#include <cmath>

void LoopRange::Set(std::int64_t start, std::int64_t end, int sampleRate) {
  start_ = std::max<std::int64_t>(0, start);
  end_ = std::max(end, start_ + 1);
  // A seam of 2 ms at the song's rate, capped at kMaxSeamFrames and at a quarter of the loop: at
  // 48000 Hz lround gives 96, and a 200-frame loop cuts it to 50.
  const auto seam = static_cast<std::int64_t>(std::lround(kSeamSeconds * sampleRate));
  seamFrames_ = static_cast<int>(std::min<std::int64_t>({seam, kMaxSeamFrames, Length() / 4}));
}

void LoopRange::Clear() {
  start_ = end_ = 0;
  seamFrames_ = 0;
  rollFrame_.reset();
}

void LoopRange::AdvanceRoll(double frames) {
  if (rollFrame_) {
    *rollFrame_ += frames;
  }
}

std::int64_t LoopRange::Wrapped(std::int64_t frame) const {
  if (!IsActive() || frame < end_) {
    return frame;
  }
  // For example, with start 100, end 200 and frame 250, the result is 100 + 50 % 100 = 150.
  return start_ + (frame - end_) % Length();
}

int LoopRange::FramesBeforeEnd(std::int64_t frame, int frames) const {
  if (!IsActive() || frame >= end_) {
    return frames;
  }
  return static_cast<int>(std::min<std::int64_t>(frames, end_ - frame));
}

double LoopRange::WrappedPosition(double before, double after) const {
  const auto end = static_cast<double>(end_);
  if (!IsActive() || before >= end || after < end) {
    return after;
  }
  return static_cast<double>(start_) + std::fmod(after - end, static_cast<double>(Length()));
}

void LoopRange::BlendSeam(float* into, const float* tail, int offset, int frames) const {
  CrossfadeInto(into, tail, offset, frames, seamFrames_);
}

void CrossfadeInto(float* into, const float* from, int done, int frames, int total) {
  for (int i = 0; i < frames; ++i) {
    const double t = (done + i + 0.5) / total;
    const auto in = static_cast<float>(std::sin(0.5 * M_PI * t));
    const auto out = static_cast<float>(std::cos(0.5 * M_PI * t));
    into[2 * i] = in * into[2 * i] + out * from[2 * i];
    into[2 * i + 1] = in * into[2 * i + 1] + out * from[2 * i + 1];
  }
}
