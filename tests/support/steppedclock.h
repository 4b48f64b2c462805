#pragma once

#include "platform/timeofday.h"

// A time of day that moves only when a test steps it.
class SteppedClock : public TimeOfDay {
public:
  explicit SteppedClock(double secondsSinceMidnight = 0) : now_(secondsSinceMidnight) {}
  double SecondsSinceMidnight() const override { return now_; }
  void Step(double seconds) { now_ += seconds; }
  void Set(double secondsSinceMidnight) { now_ = secondsSinceMidnight; }

private:
  double now_;
};
