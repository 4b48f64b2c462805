#pragma once

// A gain that moves to a new value in a straight line over a fixed number of frames instead of
// jumping, so a change of level never clicks. Audio thread only.
class GainRamp {
public:
  GainRamp(float initial, int rampFrames)
      : current_(initial), target_(initial), rampFrames_(rampFrames) {}

  void SetTarget(float target) {
    if (target == target_) {
      return;
    }
    target_ = target;
    remaining_ = rampFrames_;
    step_ = (target_ - current_) / static_cast<float>(rampFrames_);
  }
  void Jump(float value) {
    current_ = target_ = value;
    remaining_ = 0;
  }
  // The gain for the next frame.
  float Next() {
    if (remaining_ > 0) {
      current_ = --remaining_ == 0 ? target_ : current_ + step_;
    }
    return current_;
  }

  float Current() const { return current_; }
  bool IsSteady() const { return remaining_ == 0; }
  int RemainingFrames() const { return remaining_; }

private:
  float current_;
  float target_;
  float step_ = 0;
  int remaining_ = 0;
  int rampFrames_;
};
