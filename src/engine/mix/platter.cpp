#include "engine/mix/platter.h"

#include "engine/decode/decodecache.h"

#include <algorithm>
#include <cmath>

namespace {

// The sound catches up with the wheel within about 15 ms: a hand's movement is followed closely,
// and the steps between wheel messages (a millisecond or more apart) are smoothed away.
constexpr double kFollowSeconds = 0.015;
// The speed moves at most this much per second: a change of direction glides through zero.
constexpr double kSpeedSlewPerSecond = 80;
// A nudge: one turn a second bends the speed by 10 %, at most by half either way; it fades over
// about 30 ms once the wheel stops, and ends when less than half a percent is left.
constexpr double kBendPerTurnPerSecond = 0.1;
constexpr double kMaxBend = 0.5;
constexpr double kNudgeFadeSeconds = 0.03;
constexpr double kLeastBend = 0.005;
// A scratch wheel without a touch sensor lets go after resting this long.
constexpr double kScratchRestSeconds = 0.25;
// Frames read around the block for the interpolation's neighbours.
constexpr int kMargin = 4;

// Catmull-Rom through four neighbours at `t` between the second and third.
float Cubic(float a, float b, float c, float d, float t) {
  return b + 0.5f * t *
                 (c - a + t * (2.0f * a - 5.0f * b + 4.0f * c - d + t * (3.0f * (b - c) + d - a)));
}

}  // namespace

Platter::Platter(int engineRate)
    : engineRate_(engineRate),
      window_(static_cast<std::size_t>(2 * (kMaxBlockFrames * kMaxSpeed * 4 + 2 * kMargin))) {}

void Platter::Move(const DeckMotionEvent& event) {
  switch (event.kind) {
    case DeckMotionEvent::Kind::Touch:
      touched_ = true;
      hasTarget_ = false;
      pendingTicks_ = 0;
      break;
    case DeckMotionEvent::Kind::Release:
      if (Holds()) {
        released_ = true;
      }
      touched_ = false;
      scratchRestFrames_ = 0;
      break;
    case DeckMotionEvent::Kind::Scratch:
      if (!Holds()) {
        hasTarget_ = false;
      }
      scratchRestFrames_ = static_cast<int>(kScratchRestSeconds * engineRate_);
      pendingTicks_ += event.ticks;
      break;
    case DeckMotionEvent::Kind::Turn:
      pendingTicks_ += event.ticks;
      break;
  }
}

bool Platter::TakeRelease() {
  const bool released = released_;
  released_ = false;
  return released;
}

double Platter::Bend(int frames) {
  const double seconds = static_cast<double>(frames) / engineRate_;
  const double turnsPerSecond = pendingTicks_ / kTicksPerTurn / seconds;
  pendingTicks_ = 0;
  const double fade = std::exp(-seconds / kNudgeFadeSeconds);
  nudge_ = nudge_ * fade + (1 - fade) * turnsPerSecond * kBendPerTurnPerSecond;
  if (turnsPerSecond == 0 && std::abs(nudge_) < kLeastBend) {
    nudge_ = 0;
  }
  return 1 + std::clamp(nudge_, -kMaxBend, kMaxBend);
}

double Platter::Render(float* out, int frames, double position, double trackRate,
                       const DecodeCache& cache) {
  const double seconds = static_cast<double>(frames) / engineRate_;
  if (!hasTarget_) {
    hasTarget_ = true;
    targetTicks_ = heldTicks_ = 0;
    speed_ = 0;
  }
  targetTicks_ += pendingTicks_;
  pendingTicks_ = 0;
  if (!touched_ && scratchRestFrames_ > 0) {
    scratchRestFrames_ = std::max(0, scratchRestFrames_ - frames);
    released_ = scratchRestFrames_ == 0;
  }
  // Ticks to normal-speed seconds of the record, then the speed that closes the gap.
  const double secondsPerTick = kSecondsPerTurn / kTicksPerTurn;
  const double wanted = std::clamp((targetTicks_ - heldTicks_) * secondsPerTick / kFollowSeconds,
                                   -kMaxSpeed, kMaxSpeed);
  const double slew = kSpeedSlewPerSecond * seconds;
  const double startSpeed = speed_;
  speed_ = std::clamp(wanted, speed_ - slew, speed_ + slew);
  // The step glides from the old speed to the new across the block, as the resampler's does.
  const double ratio = trackRate / engineRate_;
  const double moved = frames * 0.5 * (startSpeed + speed_) * ratio;
  heldTicks_ += moved / trackRate / secondsPerTick;

  const double lowest = std::min(position, position + moved);
  const auto first = static_cast<std::int64_t>(std::floor(lowest)) - kMargin;
  const int span = static_cast<int>(std::ceil(std::abs(moved))) + 2 * kMargin + 2;
  Read(cache, first, span);
  double at = position;
  for (int i = 0; i < frames; ++i) {
    const double step = (startSpeed + (speed_ - startSpeed) * (i + 0.5) / frames) * ratio;
    const double offset = at - static_cast<double>(first);
    const int index = std::clamp(static_cast<int>(std::floor(offset)), 1, span - 3);
    const auto t = static_cast<float>(offset - index);
    for (int side = 0; side < 2; ++side) {
      const float* w = window_.data() + side;
      out[2 * i + side] =
          Cubic(w[2 * (index - 1)], w[2 * index], w[2 * (index + 1)], w[2 * (index + 2)], t);
    }
    at += step;
  }
  return moved;
}

// Frames before the track's start or past what is decoded read as silence.
void Platter::Read(const DecodeCache& cache, std::int64_t first, int frames) {
  frames = std::min(frames, static_cast<int>(window_.size() / 2));
  std::fill(window_.begin(), window_.begin() + 2 * frames, 0.0f);
  const std::int64_t skipped = first < 0 ? -first : 0;
  if (skipped >= frames) {
    return;
  }
  cache.Copy(first + skipped, window_.data() + 2 * skipped, frames - static_cast<int>(skipped));
}
