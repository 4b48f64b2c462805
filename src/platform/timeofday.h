#pragma once

// The wall clock's time of day, as the tap-tempo meter measures taps with it. Tests pass a clock
// they step by hand.
class TimeOfDay {
public:
  virtual ~TimeOfDay() = default;
  // Seconds since the last midnight, with the clock's fraction; starts again at 0 at midnight.
  virtual double SecondsSinceMidnight() const = 0;
};

// The system's local time of day, to the millisecond.
class SystemTimeOfDay : public TimeOfDay {
public:
  double SecondsSinceMidnight() const override;
};
