#pragma once

#include "deck/controltable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// How a controller's messages reach the controls: one mapping per controller, kept as a JSON
// file ("korvel_mapping": 1). An entry names a message by its status byte (kind and channel) and
// first data byte, and a control by its name in the control table.
//
//   {"korvel_mapping": 1, "name": "My Controller", "ports": ["My Controller MIDI 1"],
//    "controls": [{"midi": [144, 16], "control": "A.play"},
//                 {"midi": [176, 8, 40], "control": "A.pitch"},
//                 {"midi": [176, 33], "control": "A.jog", "encoding": "twos_complement"},
//                 {"midi": [144, 17], "control": "A.hotcue1", "shift": true}],
//    "shift": [144, 64],
//    "lights": [{"control": "A.play", "midi": [144, 16], "on": 127, "off": 0}]}
//
// A third number in `midi` names the controller carrying the low 7 bits of a 14-bit value.
// `ports` are texts a port's name must contain; none matches every port.
enum class MidiEncoding {
  Absolute,        // the value is where the knob stands
  TwosComplement,  // 1..63 forwards, 127..65 backwards (-1..-63)
  Offset64,        // 64 stands still, above forwards, below backwards
  SignMagnitude,   // bit 6 backwards, bits 0-5 how far
};

struct MidiAddress {
  std::uint8_t status = 0;  // the kind (high nibble) and channel (low nibble)
  std::uint8_t data1 = 0;   // the note or controller; ignored for pitch bend

  bool operator==(const MidiAddress& other) const {
    return status == other.status && data1 == other.data1;
  }
};

struct MappingEntry {
  MidiAddress midi;
  std::optional<std::uint8_t> lsb;  // the low half of a 14-bit pair
  ControlAddress control;
  MidiEncoding encoding = MidiEncoding::Absolute;
  bool invert = false;
  // A range's knob does nothing until it passes the control's current value.
  bool softTakeover = true;
  bool shift = false;    // acts while the shift button is held
  bool touch = false;    // a jog wheel's touch sensor (a note on while the hand is on)
  bool scratch = false;  // a wheel without a touch sensor always moves the platter
  double step = 1;       // what one press or one tick of a relative knob adds to a step control
};

struct MappingLight {
  ControlAddress control;
  MidiAddress midi;
  std::uint8_t on = 127;
  std::uint8_t off = 0;
};

struct MidiMapping {
  QString name;
  QStringList ports;
  std::vector<MappingEntry> controls;
  std::optional<MidiAddress> shift;
  std::vector<MappingLight> lights;

  // How well the mapping suits a port: 2 names it, 1 takes any port, 0 not for it.
  int Suits(const QString& port) const;
};

struct MappingRead {
  std::optional<MidiMapping> mapping;
  QString error;  // "file.json, line 7: ..." when the mapping was refused
};

namespace midimapping {

// Reads a mapping file's text; `fileName` is what errors are told with.
MappingRead Parse(const QByteArray& json, const QString& fileName);
// The text Parse reads back to the same mapping.
QByteArray ToJson(const MidiMapping& mapping);
// The control names nearest to `name`, for a refusal.
QStringList CloseNames(const QString& name);
// The same control of the same deck.
inline bool SameControl(const ControlAddress& a, const ControlAddress& b) {
  return a.deck == b.deck && a.control == b.control;
}
// The message kind of a status byte: 0x80 note off ... 0xE0 pitch bend.
inline std::uint8_t Kind(std::uint8_t status) { return status & 0xF0; }

}  // namespace midimapping
