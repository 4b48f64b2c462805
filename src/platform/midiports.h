#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>

// One short MIDI message (a note, a controller, a pitch bend) and when it arrived, on the steady
// clock in nanoseconds. System exclusive and clock messages never reach Korvel.
struct MidiMessage {
  std::array<std::uint8_t, 3> bytes{};
  int size = 0;
  std::int64_t timeNs = 0;

  std::uint8_t Status() const { return bytes[0]; }
  std::uint8_t Data1() const { return size > 1 ? bytes[1] : 0; }
  std::uint8_t Data2() const { return size > 2 ? bytes[2] : 0; }
};

// Now on the clock MidiMessage::timeNs is read from.
std::int64_t MidiClockNs();

// The MIDI ports of the system: the ALSA sequencer's, and Korvel's own JACK MIDI input and
// output while a JACK server runs. A port is named by its full text, the same for the input and
// the output of one device. Listing and opening happen on the user-interface thread; messages
// come in on the MIDI system's threads (one per open input), through the receiver.
//
// No sequencer device and no JACK server are ordinary: there are then no ports, and nothing is
// printed.
class MidiPorts {
public:
  using Receiver = std::function<void(const QString& port, const MidiMessage& message)>;

  virtual ~MidiPorts() = default;

  // The ports there now, Korvel's own JACK port among them; never Korvel's own ALSA ports, which
  // opening a port makes.
  virtual QStringList Inputs() = 0;
  virtual QStringList Outputs() = 0;
  virtual bool OpenInput(const QString& port) = 0;
  virtual void CloseInput(const QString& port) = 0;
  virtual bool OpenOutput(const QString& port) = 0;
  virtual void CloseOutput(const QString& port) = 0;
  // To an output opened before; nothing when it is not open.
  virtual void Send(const QString& port, const MidiMessage& message) = 0;
  // Set once, before any input opens.
  virtual void SetReceiver(Receiver receiver) = 0;
};
