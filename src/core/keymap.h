#pragma once

#include "deck/controltable.h"

#include <limits>
#include <optional>

// The keyboard map as data: a key by its virtual-key code (virtualkeys.h, by its place on the
// keyboard) and the modifiers held (shiftstate.h) to the control it sets and the value. The left
// hand plays deck A (Z X A S D F Q W E), the right hand deck B (N M H J K L Y U I); the
// editing-block keys move the volume sliders and work the faders; 1 and 2 load the selected row; F9
// to F12 fire the presets.
struct KeyBinding {
  // Modifiers that must be held exactly, or any at all (the key's meaning without a binding
  // for the modifiers held).
  static constexpr int kAnyModifiers = -1;
  // The value for a toggle: the other state from the one it is in (no control takes infinity).
  static constexpr double kFlip = std::numeric_limits<double>::infinity();

  int keyCode;
  int modifiers;
  ControlAddress target;
  double value;
};

namespace keymap {

// The binding of a key with the modifiers held: the one for exactly these modifiers, else the
// key's binding for any; none for a key the map leaves alone.
std::optional<KeyBinding> Find(int keyCode, int modifiers);

}  // namespace keymap
