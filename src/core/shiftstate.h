#pragma once

#include <Qt>

// The modifier state as the console reads it with a key, a click or a drop: 1 Shift, 2 Ctrl,
// 4 Alt, added together. "Exactly Ctrl" is 2: Ctrl with nothing else held.
enum ShiftStateBits { kShiftBit = 1, kCtrlBit = 2, kAltBit = 4 };

inline int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? kShiftBit : 0) |
         (modifiers.testFlag(Qt::ControlModifier) ? kCtrlBit : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? kAltBit : 0);
}
