#pragma once

#include "deck/controltable.h"

// What controllers set: the console's controls. The session hands the controllers its control
// surface through this, so the MIDI side needs nothing of the console.
class ControlTarget {
public:
  virtual ~ControlTarget() = default;
  virtual void Set(const ControlAddress& control, double value) = 0;
  virtual void Press(const ControlAddress& control) = 0;
  virtual double Value(const ControlAddress& control) const = 0;
};
