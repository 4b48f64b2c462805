#pragma once

#include <Qt>

// The modifier state as the console reads it with a key, a click or a drop: 1 Shift, 2 Ctrl,
// 4 Alt, added together. "Exactly Ctrl" is 2: Ctrl with nothing else held.
enum ShiftStateBits { ShiftBit = 1, CtrlBit = 2, AltBit = 4 };

inline int ShiftState(Qt::KeyboardModifiers modifiers) {
  return (modifiers.testFlag(Qt::ShiftModifier) ? ShiftBit : 0) |
         (modifiers.testFlag(Qt::ControlModifier) ? CtrlBit : 0) |
         (modifiers.testFlag(Qt::AltModifier) ? AltBit : 0);
}
