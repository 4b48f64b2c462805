/*
 * Turns the messages heard while a control is pressed or moved into mapping entries. Feed
 * normalises each message, drops every kind but note on, controller and pitch bend, and groups the
 * values by status and first data byte into sources, kept in the order first heard. Decide then
 * reads those sources. The shift button is the first source, a jog wheel takes its first
 * controller and first note, two controllers 32 apart make a 14-bit pair, and otherwise the first
 * source is judged as a button, lever or knob. Feed ignores everything until Begin is called, and
 * Decide ends learning.
 */
#include "midi/midilearner.h"

#include "midi/miditranslator.h"

#include <algorithm>
#include <set>

namespace {

// Kinds with the channel nibble cleared, compared against midimapping::Kind of a status byte.
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kPitchBend = 0xE0;
// The partner of controllers 0-31 carrying their low 7 bits.
constexpr int kLowHalfOffset = 32;

// Channels are shown counting from 1: status 0x91 gives 0x1 + 1, channel 2.
int Channel(std::uint8_t status) { return (status & 0x0F) + 1; }

// Text for a source in the outcome's description. Any kind but note on and pitch bend is told as a
// CC, and pitch bend leaves out data1 since its address holds 0 there.
QString Describe(const MidiAddress& address) {
  const std::uint8_t kind = midimapping::Kind(address.status);
  if (kind == kNoteOn) {
    return QStringLiteral("note %1, channel %2").arg(address.data1).arg(Channel(address.status));
  }
  if (kind == kPitchBend) {
    return QStringLiteral("pitch bend, channel %1").arg(Channel(address.status));
  }
  return QStringLiteral("CC %1, channel %2").arg(address.data1).arg(Channel(address.status));
}

// True when every value lies in [low, high], both ends included; an empty set passes.
bool AllIn(const std::set<int>& values, int low, int high) {
  return std::all_of(values.begin(), values.end(),
                     [&](int value) { return value >= low && value <= high; });
}

bool AnyIn(const std::set<int>& values, int low, int high) {
  return std::any_of(values.begin(), values.end(),
                     [&](int value) { return value >= low && value <= high; });
}

}  // namespace

// Fewer than three values are too few to tell steps from positions, so they count as absolute.
MidiEncoding LearnEncoding(const std::vector<int>& values) {
  if (values.size() < 3) {
    return MidiEncoding::Absolute;
  }
  // A knob turned steadily sends its positions one after another; a relative knob repeats the
  // few values of its steps, which lie near 0 and 128 (two's complement), near 64 (offset 64),
  // or near 0 and 64 (sign and magnitude).
  bool sweep = true;
  // sweep stays true only while every move has the sign of the first move; a first move of 0 makes
  // every product 0 and sweep false. Example: 10, 11, 12 sweeps and is absolute, while 65, 65, 1
  // does not sweep.
  for (std::size_t i = 1; i < values.size(); ++i) {
    const int move = values[i] - values[i - 1];
    sweep = sweep && move * (values[1] - values[0]) > 0;
  }
  const std::set<int> distinct(values.begin(), values.end());
  // Any value outside the step bands (0, 21-43 or 85-107) makes the source absolute.
  const bool steps = std::all_of(distinct.begin(), distinct.end(), [](int value) {
    return (value >= 1 && value <= 20) || (value >= 44 && value <= 84) || value >= 108;
  });
  if (!steps || sweep) {
    return MidiEncoding::Absolute;
  }
  // Example: 65, 65, 63 lies wholly in 44-84 and reads as offset 64.
  if (AllIn(distinct, 44, 84)) {
    return MidiEncoding::Offset64;
  }
  // Sign and magnitude needs at least one backward value in 65-84 and nothing at 85 or above: 65,
  // 65, 1 gives {1, 65}. Anything left, such as 1, 1, 127, is two's complement.
  if (AnyIn(distinct, 65, 84) && AllIn(distinct, 1, 84)) {
    return MidiEncoding::SignMagnitude;
  }
  return MidiEncoding::TwosComplement;
}

// Clears the heard messages and the sources so a new learn starts empty, and sets the target back
// to Control.
void MidiLearner::Begin(const ControlAddress& control, bool shiftLayer) {
  learning_ = true;
  target_ = Target::Control;
  control_ = control;
  shiftLayer_ = shiftLayer;
  heard_.clear();
  sources_.clear();
}

// Begin must run first because it resets the target to Control.
void MidiLearner::BeginShiftButton() {
  Begin({}, false);
  target_ = Target::ShiftButton;
}

// Finds the source with this address, or appends one with no values so the sources keep the order
// first heard. Callers use the pointer at once, before another push_back could move the vector.
MidiLearner::Source* MidiLearner::SourceOf(const MidiAddress& address) {
  for (Source& source : sources_) {
    if (source.address == address) {
      return &source;
    }
  }
  sources_.push_back({address, {}});
  return &sources_.back();
}

void MidiLearner::Feed(const MidiMessage& raw) {
  if (!learning_) {
    return;
  }
  const MidiMessage message = midimessage::Normalised(raw);
  const std::uint8_t kind = midimapping::Kind(message.Status());
  if (kind != kNoteOn && kind != kControlChange && kind != kPitchBend) {
    return;  // aftertouch and program changes are no controls
  }
  // Only messages of the three kept kinds are counted by Heard.
  heard_.push_back(message);
  const bool pitchBend = kind == kPitchBend;
  // Pitch bend carries its value in both data bytes, so its address keeps data1 at 0 and the two
  // bytes are joined: data1 0, data2 0x40 gives 64 << 7 = 8192. Other kinds keep data2 alone.
  const MidiAddress address{message.Status(), pitchBend ? std::uint8_t{0} : message.Data1()};
  SourceOf(address)->values.push_back(pitchBend ? (message.Data2() << 7 | message.Data1())
                                                : message.Data2());
}

// Encoding, lsb and the flags keep MappingEntry's defaults unless the caller sets them.
MappingEntry MidiLearner::EntryFor(const MidiAddress& address) const {
  MappingEntry entry;
  entry.midi = address;
  entry.control = control_;
  entry.shift = shiftLayer_;
  return entry;
}

// learning_ is cleared first, so later Feed calls are ignored whatever the outcome.
MidiLearner::Outcome MidiLearner::Decide() {
  learning_ = false;
  Outcome outcome;
  if (sources_.empty()) {
    outcome.error = QStringLiteral("Nothing was heard: press or move the control again");
    return outcome;
  }
  // The shift button is the first source heard, whatever its kind.
  if (target_ == Target::ShiftButton) {
    outcome.shift = sources_.front().address;
    outcome.description = QStringLiteral("the shift button (%1)").arg(Describe(*outcome.shift));
    return outcome;
  }
  if (control_.control == Control::Jog) {
    return DecideJog();
  }
  // A 14-bit control sends its controller and the partner 32 above.
  if (sources_.size() >= 2) {
    // Only the first two sources are compared, so the high controller must be heard before its
    // partner. CC 7 then CC 39 on status 0xB0 gives lsb 39; the other order falls through to a
    // plain controller.
    const MidiAddress high = sources_[0].address;
    const MidiAddress low = sources_[1].address;
    if (midimapping::Kind(high.status) == kControlChange && high.status == low.status &&
        high.data1 < kLowHalfOffset && low.data1 == high.data1 + kLowHalfOffset) {
      MappingEntry entry = EntryFor(high);
      entry.lsb = low.data1;
      outcome.entries.push_back(entry);
      outcome.description = QStringLiteral("a 14-bit control (CC %1 and %2, channel %3)")
                                .arg(high.data1)
                                .arg(low.data1)
                                .arg(Channel(high.status));
      return outcome;
    }
  }
  return DecideController(sources_.front());
}

MidiLearner::Outcome MidiLearner::DecideController(const Source& source) {
  Outcome outcome;
  MappingEntry entry = EntryFor(source.address);
  const std::uint8_t kind = midimapping::Kind(source.address.status);
  const std::set<int> distinct(source.values.begin(), source.values.end());
  // A button is any note on, or a controller whose values are only 0 and 127 with at least one
  // 127. A controller that sent only 0 is judged by its encoding instead.
  if (kind == kNoteOn || (kind == kControlChange && AllIn(distinct, 0, 0) == false &&
                          std::all_of(distinct.begin(), distinct.end(),
                                      [](int value) { return value == 0 || value == 127; }))) {
    outcome.description = QStringLiteral("a button (%1)").arg(Describe(source.address));
  } else if (kind == kPitchBend) {
    outcome.description = QStringLiteral("a 14-bit lever (%1)").arg(Describe(source.address));
  } else {
    entry.encoding = LearnEncoding(source.values);
    outcome.description =
        entry.encoding == MidiEncoding::Absolute
            ? QStringLiteral("a knob or fader (%1)").arg(Describe(source.address))
            : QStringLiteral("a relative knob (%1)").arg(Describe(source.address));
  }
  outcome.entries.push_back(entry);
  return outcome;
}

// A wheel: the controller it turns with, and the note its touch sensor sends, if it has one.
MidiLearner::Outcome MidiLearner::DecideJog() {
  Outcome outcome;
  // The first controller and the first note, in the order heard, are taken; pitch bend sources are
  // passed over.
  const auto turn = std::find_if(sources_.begin(), sources_.end(), [](const Source& source) {
    return midimapping::Kind(source.address.status) == kControlChange;
  });
  const auto touch = std::find_if(sources_.begin(), sources_.end(), [](const Source& source) {
    return midimapping::Kind(source.address.status) == kNoteOn;
  });
  if (turn == sources_.end()) {
    outcome.error = QStringLiteral(
        "No wheel was heard: turn the wheel (touching it, if it senses "
        "touch)");
    return outcome;
  }
  MappingEntry wheel = EntryFor(turn->address);
  wheel.encoding = LearnEncoding(turn->values);
  outcome.entries.push_back(wheel);
  outcome.description = QStringLiteral("a jog wheel (%1)").arg(Describe(turn->address));
  // The touch entry is appended after the wheel, so the first entry is always the turning
  // controller.
  if (touch != sources_.end()) {
    MappingEntry sensor = EntryFor(touch->address);
    sensor.touch = true;
    outcome.entries.push_back(sensor);
    outcome.description += QStringLiteral(" touched through %1").arg(Describe(touch->address));
  }
  return outcome;
}
