/*
 * Turns raw MIDI messages into mixer actions by matching each one against the mapping's entries
 * and dispatching by the control's kind. Translate normalises note offs, reads a 7- or 14-bit
 * value, consumes the shift button, and splits matching entries into a plain and a shifted layer.
 * Each entry of the acting layer goes through Act, which hands ranges to ActOnRange and the jog to
 * ActOnJog. states_ runs parallel to mapping_.controls and keeps each entry's high byte, last
 * absolute jog position and soft-takeover progress. ValueChanged records where the console says a
 * control stands; a value matching one this translator recently sent keeps takeover, any other
 * change resets it.
 */
#include "midi/miditranslator.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kPitchBend = 0xE0;
// Soft takeover: a knob this close to the control's value (a share of its range) has reached it.
constexpr double kTakeoverShare = 0.03;
// A wheel sending absolute positions wraps from 127 to 0; a jump this far is a wrap.
constexpr int kHalfTurn = 64;

}  // namespace

namespace midimessage {

int RelativeTicks(MidiEncoding encoding, int value) {
  switch (encoding) {
    case MidiEncoding::TwosComplement:
      // Values 0..63 turn forward and 64..127 turn back, so 127 gives -1 and 65 gives -63.
      return value < 64 ? value : value - 128;
    case MidiEncoding::Offset64:
      // 64 is rest: 65 gives +1 and 63 gives -1.
      return value - 64;
    case MidiEncoding::SignMagnitude:
      // Bit 6 is the sign and the low six bits the size: 65 gives -1 and 1 gives +1.
      return (value & 64) ? -(value & 63) : (value & 63);
    case MidiEncoding::Absolute:
      break;
  }
  // An absolute encoding has no relative reading, so it counts as no turn.
  return 0;
}

MidiMessage Normalised(const MidiMessage& message) {
  MidiMessage normal = message;
  if (midimapping::Kind(message.Status()) == kNoteOff) {
    // The channel nibble is kept and velocity forced to 0, so 0x83 becomes 0x93 and later code
    // sees a release only through Data2() being 0.
    normal.bytes[0] = static_cast<std::uint8_t>(kNoteOn | (message.Status() & 0x0F));
    normal.bytes[2] = 0;
  }
  return normal;
}

}  // namespace midimessage

MidiTranslator::MidiTranslator(MidiMapping mapping)
    : mapping_(std::move(mapping)), states_(mapping_.controls.size()) {}

bool MidiTranslator::Matches(const MappingEntry& entry, const MidiMessage& message,
                             bool* lowHalf) const {
  // Status carries the channel, so a message on another channel never matches.
  if (entry.midi.status != message.Status()) {
    return false;
  }
  *lowHalf = entry.lsb && message.Data1() == *entry.lsb;
  // Pitch bend matches on status alone because both data bytes carry the value; other messages
  // need data1 to equal the entry's controller or its LSB controller.
  return midimapping::Kind(entry.midi.status) == kPitchBend ||
         message.Data1() == entry.midi.data1 || *lowHalf;
}

std::vector<MidiAction> MidiTranslator::Translate(const MidiMessage& raw) {
  std::vector<MidiAction> actions;
  const MidiMessage message = midimessage::Normalised(raw);
  const bool pitchBend = midimapping::Kind(message.Status()) == kPitchBend;
  Reading reading;
  // Pitch bend sends the low 7 bits in Data1 and the high 7 in Data2: data1 0, data2 64 gives
  // 8192, the middle of 0..16383.
  reading.value = pitchBend ? (message.Data2() << 7 | message.Data1()) : message.Data2();
  reading.bits = pitchBend ? 14 : 7;
  // A normalised note off has Data2 0, so it always reads as released.
  reading.pressed = message.Data2() > 0;
  reading.timeNs = message.timeNs;
  if (mapping_.shift && mapping_.shift->status == message.Status() &&
      mapping_.shift->data1 == message.Data1()) {
    // The shift button's own message yields no action, even if an entry also maps it.
    shiftHeld_ = reading.pressed;
    return actions;
  }
  // While shift is held its layer acts; a message it does not map acts as without shift.
  std::vector<std::pair<std::size_t, bool>> plain;
  std::vector<std::pair<std::size_t, bool>> shifted;
  for (std::size_t index = 0; index < mapping_.controls.size(); ++index) {
    bool lowHalf = false;
    const MappingEntry& entry = mapping_.controls[index];
    if (Matches(entry, message, &lowHalf)) {
      (entry.shift ? shifted : plain).emplace_back(index, lowHalf);
    }
  }
  // With shift held but no shifted entry matching, the plain entries still act.
  const auto& layer = shiftHeld_ && !shifted.empty() ? shifted : plain;
  for (const auto& [index, lowHalf] : layer) {
    Reading one = reading;
    EntryState& state = states_[index];
    if (mapping_.controls[index].lsb) {
      if (!lowHalf) {
        // The high half is remembered so a later low-half message can complete it.
        state.msb = static_cast<std::uint8_t>(message.Data2());
      }
      // High byte 64 then low byte 5 gives 8197; a high-byte message alone acts at once with low
      // bits zero.
      one.value = state.msb << 7 | (lowHalf ? message.Data2() : 0);
      one.bits = 14;
    }
    Act(index, one, actions);
  }
  return actions;
}

void MidiTranslator::Act(std::size_t index, const Reading& reading,
                         std::vector<MidiAction>& actions) {
  const MappingEntry& entry = mapping_.controls[index];
  const ControlSpec& spec = controltable::Spec(entry.control.control);
  // The jog is tested before the spec's kind, so its kind never decides its handling.
  if (entry.control.control == Control::Jog) {
    ActOnJog(index, reading, actions);
    return;
  }
  switch (spec.kind) {
    case ControlKind::Button:
    case ControlKind::Toggle:
      // Releases produce nothing; only the press acts.
      if (reading.pressed) {
        actions.push_back({MidiAction::Kind::Press, entry.control, 1, {}});
      }
      return;
    case ControlKind::Step: {
      // An absolute step control steps once per press; a relative one steps by the decoded ticks.
      const int ticks = entry.encoding == MidiEncoding::Absolute
                            ? (reading.pressed ? 1 : 0)
                            : midimessage::RelativeTicks(entry.encoding, reading.value);
      if (ticks != 0) {
        // Offset64 value 66 gives 2 ticks; with step 5 and invert the value is -10.
        actions.push_back({MidiAction::Kind::Set,
                           entry.control,
                           (entry.invert ? -1 : 1) * ticks * entry.step,
                           {}});
      }
      return;
    }
    case ControlKind::Range:
      ActOnRange(index, reading, actions);
      return;
  }
}

void MidiTranslator::ActOnRange(std::size_t index, const Reading& reading,
                                std::vector<MidiAction>& actions) {
  const MappingEntry& entry = mapping_.controls[index];
  const ControlSpec& spec = controltable::Spec(entry.control.control);
  EntryState& state = states_[index];
  const std::optional<double> current = ValueOf(entry.control);
  double value = 0;
  if (entry.encoding != MidiEncoding::Absolute) {
    // A relative knob moves the control from where it stands: nothing to take over.
    const int ticks = midimessage::RelativeTicks(entry.encoding, reading.value);
    // Each tick moves 1/127 of the range times step: range 0..1 with step 1 moves about 0.0079 per
    // tick.
    const double unit = (spec.max - spec.min) / 127 * entry.step;
    // With no reported value yet the move starts from the spec's default.
    value = current.value_or(spec.defaultValue) + (entry.invert ? -ticks : ticks) * unit;
  } else {
    const double top = reading.bits == 14 ? 16383 : 127;
    // Share runs 0..1; a 14-bit 8192 gives about 0.5.
    double share = reading.value / top;
    if (entry.invert) {
      share = 1 - share;
    }
    value = spec.min + share * (spec.max - spec.min);
    // Takeover is judged only while a current value is known and the knob has not yet caught it.
    if (entry.softTakeover && current && !state.caught) {
      const bool near = std::abs(value - *current) <= Tolerance(entry.control);
      // The knob crossed the control's value if the last and new positions lie on opposite sides:
      // current 0.5, last 0.4, now 0.6 gives a negative product. Right after a reset lastKnob is
      // empty, so only nearness counts.
      const bool crossed = state.lastKnob && (*state.lastKnob - *current) * (value - *current) <= 0;
      // Stored even when the move is ignored, so the next message can detect a crossing.
      state.lastKnob = value;
      if (!near && !crossed) {
        return;
      }
    }
    state.caught = true;
  }
  // Relative ticks can carry the value past either end of the range.
  value = std::clamp(value, spec.min, spec.max);
  // Remembered so the console's echo of this value does not reset takeover.
  Sent(entry.control, value);
  actions.push_back({MidiAction::Kind::Set, entry.control, value, {}});
}

void MidiTranslator::ActOnJog(std::size_t index, const Reading& reading,
                              std::vector<MidiAction>& actions) {
  const MappingEntry& entry = mapping_.controls[index];
  MidiAction action{MidiAction::Kind::Motion, entry.control, 0, {}};
  action.motion.timeNs = reading.timeNs;
  // A touch entry reports only touch and release, never turning.
  if (entry.touch) {
    action.motion.kind =
        reading.pressed ? DeckMotionEvent::Kind::Touch : DeckMotionEvent::Kind::Release;
    actions.push_back(action);
    return;
  }
  int ticks = 0;
  if (entry.encoding != MidiEncoding::Absolute) {
    ticks = midimessage::RelativeTicks(entry.encoding, reading.value);
  } else {
    EntryState& state = states_[index];
    // The first absolute value only sets a baseline and moves nothing.
    if (state.lastAbsolute >= 0) {
      ticks = reading.value - state.lastAbsolute;
      // A wrap from 120 to 2 reads -118, beyond half a turn, and becomes -118 + 128 = 10 ticks
      // forward.
      if (std::abs(ticks) > kHalfTurn) {
        ticks -= ticks > 0 ? 2 * kHalfTurn : -2 * kHalfTurn;
      }
    }
    state.lastAbsolute = reading.value;
  }
  if (ticks == 0) {
    return;
  }
  action.motion.kind = entry.scratch ? DeckMotionEvent::Kind::Scratch : DeckMotionEvent::Kind::Turn;
  action.motion.ticks = (entry.invert ? -ticks : ticks) * entry.step;
  action.value = action.motion.ticks;
  actions.push_back(action);
}

std::optional<double> MidiTranslator::ValueOf(const ControlAddress& control) const {
  // The first entry for the control wins; ValueChanged keeps at most one per control.
  for (const auto& [address, value] : values_) {
    if (midimapping::SameControl(address, control)) {
      return value;
    }
  }
  return std::nullopt;
}

double MidiTranslator::Tolerance(const ControlAddress& control) const {
  const ControlSpec& spec = controltable::Spec(control.control);
  // Three percent of the range, never below 1.0: a 0..100 range gets 3.
  return std::max((spec.max - spec.min) * kTakeoverShare, 1.0);
}

void MidiTranslator::Sent(const ControlAddress& control, double value) {
  // The ring of eight overwrites its oldest entry first.
  sent_[nextSent_] = {control, value};
  nextSent_ = (nextSent_ + 1) % sent_.size();
}

void MidiTranslator::ValueChanged(const ControlAddress& control, double value) {
  const bool known = std::any_of(values_.begin(), values_.end(), [&](const auto& one) {
    return midimapping::SameControl(one.first, control);
  });
  // The first report for a control adds its entry; later ones update it.
  if (!known) {
    values_.emplace_back(control, value);
  }
  for (auto& [address, standing] : values_) {
    if (midimapping::SameControl(address, control)) {
      standing = value;
    }
  }
  // A reported value within tolerance of any recently sent value for the control counts as this
  // translator's own echo.
  const bool ours = std::any_of(sent_.begin(), sent_.end(), [&](const auto& one) {
    return midimapping::SameControl(one.first, control) &&
           std::abs(one.second - value) <= Tolerance(control);
  });
  if (ours) {
    return;
  }
  // Moved by another hand: each knob of the control takes it over again.
  for (std::size_t index = 0; index < mapping_.controls.size(); ++index) {
    if (midimapping::SameControl(mapping_.controls[index].control, control)) {
      states_[index].caught = false;
      // Cleared so a crossing is not judged from a knob position recorded before the other move.
      states_[index].lastKnob.reset();
    }
  }
}
