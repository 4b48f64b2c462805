#pragma once

#include "midi/controltarget.h"
#include "midi/midicontrollers.h"

#include <map>
#include <utility>

// Controls that only keep their values: a press flips a toggle or the play button, and every
// change is told to the controllers as the console tells them.
class FakeControls : public ControlTarget {
public:
  MidiControllers* told = nullptr;
  int presses = 0;

  void Set(const ControlAddress& control, double value) override { Change(control, value); }
  void Press(const ControlAddress& control) override {
    ++presses;
    const ControlKind kind = controltable::Spec(control.control).kind;
    if (kind == ControlKind::Toggle || control.control == Control::Play) {
      Change(control, 1 - Value(control));
    }
  }
  double Value(const ControlAddress& control) const override {
    const auto found = values_.find({control.deck, control.control});
    return found == values_.end() ? controltable::Spec(control.control).defaultValue
                                  : found->second;
  }

private:
  void Change(const ControlAddress& control, double value) {
    values_[{control.deck, control.control}] = value;
    if (told) {
      told->ValueChanged(control.deck, control.control, value);
    }
  }
  std::map<std::pair<int, Control>, double> values_;
};
