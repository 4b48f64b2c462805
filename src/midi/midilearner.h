#pragma once

#include "midi/midimapping.h"
#include "platform/midiports.h"

#include <QString>

#include <optional>
#include <vector>

// Learns what a control of the hardware is from the messages it sends while the DJ presses or
// moves it: a button (a note, or a controller sending only off and on), a 7-bit knob or fader,
// a 14-bit one (a controller and its partner 32 above), a pitch bend lever, a relative knob and
// its encoding (from the values it repeats), a jog wheel with its touch sensor, or the shift
// button. A plain class: Begin, Feed every message, then Decide.
class MidiLearner {
public:
  // What is being learned: a control's entries, or the mapping's shift button.
  enum class Target { Control, ShiftButton };

  // Starts again for `control`; entries learned go to the shift layer when `shiftLayer`.
  void Begin(const ControlAddress& control, bool shiftLayer = false);
  void BeginShiftButton();
  bool IsLearning() const { return learning_; }
  Target LearningTarget() const { return target_; }
  const ControlAddress& LearningControl() const { return control_; }
  void Feed(const MidiMessage& message);
  // How many messages were heard since Begin.
  int Heard() const { return static_cast<int>(heard_.size()); }

  struct Outcome {
    std::vector<MappingEntry> entries;  // for a control
    std::optional<MidiAddress> shift;   // for the shift button
    QString description;                // "a 14-bit fader (CC 7 and 39, channel 1)"
    QString error;                      // why nothing was learned
  };
  // What the messages heard make of it; learning ends.
  Outcome Decide();
  void Cancel() { learning_ = false; }

private:
  // The messages of one status and first data byte, in the order heard.
  struct Source {
    MidiAddress address;
    std::vector<int> values;
  };
  Source* SourceOf(const MidiAddress& address);
  MappingEntry EntryFor(const MidiAddress& address) const;
  Outcome DecideJog();
  Outcome DecideController(const Source& source);

  bool learning_ = false;
  Target target_ = Target::Control;
  ControlAddress control_;
  bool shiftLayer_ = false;
  std::vector<MidiMessage> heard_;
  std::vector<Source> sources_;
};

// The encoding of a relative knob from the values it sent, or Absolute when they read as
// positions.
MidiEncoding LearnEncoding(const std::vector<int>& values);
