#pragma once

#include "midi/midimapping.h"
#include "platform/deckmotion.h"
#include "platform/midiports.h"

#include <array>
#include <vector>

// What a controller's message asks of Korvel.
struct MidiAction {
  enum class Kind {
    Set,     // the control takes `value` (ranges, steps)
    Press,   // a button is pressed: a button acts, a toggle flips
    Motion,  // a jog wheel moved: `motion` goes to the deck's sound directly
  };
  Kind kind = Kind::Set;
  ControlAddress control;
  double value = 0;
  DeckMotionEvent motion;
};

// Turns one controller's messages into actions by its mapping: the shift layer while the shift
// button is held, 14-bit pairs, relative encodings, inverted knobs, and soft takeover (a range's
// knob does nothing until it comes to where the control stands, so a knob left elsewhere never
// makes the control jump). A plain class, driven by whoever holds it one call at a time.
class MidiTranslator {
public:
  explicit MidiTranslator(MidiMapping mapping);

  const MidiMapping& Mapping() const { return mapping_; }
  std::vector<MidiAction> Translate(const MidiMessage& message);
  // Where a control stands now, as the console tells it.
  void ValueChanged(const ControlAddress& control, double value);
  bool ShiftHeld() const { return shiftHeld_; }

private:
  // What the translator keeps of each entry between messages.
  struct EntryState {
    std::uint8_t msb = 0;
    int lastAbsolute = -1;  // an absolute jog's last value
    bool caught = false;    // soft takeover: the knob has come to the control's value
    std::optional<double> lastKnob;
  };
  // A message read as a press or release and a value of 7 or 14 bits.
  struct Reading {
    int value = 0;
    int bits = 7;
    bool pressed = false;
    std::int64_t timeNs = 0;
  };

  bool Matches(const MappingEntry& entry, const MidiMessage& message, bool* lowHalf) const;
  void Act(std::size_t index, const Reading& reading, std::vector<MidiAction>& actions);
  void ActOnRange(std::size_t index, const Reading& reading, std::vector<MidiAction>& actions);
  void ActOnJog(std::size_t index, const Reading& reading, std::vector<MidiAction>& actions);
  std::optional<double> ValueOf(const ControlAddress& control) const;
  void Sent(const ControlAddress& control, double value);
  double Tolerance(const ControlAddress& control) const;

  MidiMapping mapping_;
  std::vector<EntryState> states_;
  bool shiftHeld_ = false;
  std::vector<std::pair<ControlAddress, double>> values_;
  // The last values this controller set, told back later by the console: those are no reason
  // to let go of a knob.
  std::array<std::pair<ControlAddress, double>, 8> sent_{};
  std::size_t nextSent_ = 0;
};

namespace midimessage {

// How far a relative knob turned, from its value byte.
int RelativeTicks(MidiEncoding encoding, int value);
// A note off, or a note on of velocity 0, is the note's release; status then reads as note on.
MidiMessage Normalised(const MidiMessage& message);

}  // namespace midimessage
