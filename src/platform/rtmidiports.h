#pragma once

#include "platform/midiports.h"

#include <map>
#include <memory>

class RtMidiIn;
class RtMidiOut;

// The system's MIDI ports through RtMidi: the ALSA sequencer's ports, and while a JACK server
// runs, Korvel's own JACK MIDI input and output ("Korvel JACK MIDI"), which other JACK clients
// connect to. JACK's other MIDI ports are not opened one by one: on JACK the patchbay decides
// what reaches Korvel's port.
class RtMidiPorts final : public MidiPorts {
public:
  static constexpr const char* kJackPortName = "Korvel JACK MIDI";

  RtMidiPorts();
  ~RtMidiPorts() override;

  QStringList Inputs() override;
  QStringList Outputs() override;
  bool OpenInput(const QString& port) override;
  void CloseInput(const QString& port) override;
  bool OpenOutput(const QString& port) override;
  void CloseOutput(const QString& port) override;
  void Send(const QString& port, const MidiMessage& message) override;
  void SetReceiver(Receiver receiver) override;

private:
  struct Input;
  // Korvel's own JACK port pair, made once a server answers.
  void FindJack();
  std::unique_ptr<RtMidiIn> NewAlsaInput();

  Receiver receiver_;
  std::unique_ptr<RtMidiIn> alsaLister_;
  std::unique_ptr<RtMidiOut> alsaOutLister_;
  std::map<QString, std::unique_ptr<Input>> inputs_;
  std::map<QString, std::unique_ptr<RtMidiOut>> outputs_;
  std::unique_ptr<Input> jackIn_;
  std::unique_ptr<RtMidiOut> jackOut_;
  bool jackOutOpen_ = false;
};
