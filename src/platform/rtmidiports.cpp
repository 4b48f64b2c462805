/*
 * Lists, opens and drives MIDI ports through RtMidi on two back ends. ALSA sequencer ports are
 * listed through two lister objects made at construction, and each opened ALSA port gets its own
 * RtMidi object, kept in a map under its name. For JACK, FindJack runs at every listing and makes
 * one virtual input and output pair once a server answers; both are reached under one fixed name.
 * Incoming messages go through Input's static callback to the shared receiver, and Send looks up
 * an open output by name.
 */
#include "platform/rtmidiports.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <unistd.h>

#include <vector>

namespace {

// Korvel's ALSA clients are named so; their ports (made by opening others) are never opened.
constexpr const char* kAlsaClient = "Korvel";
// The sequencer's loop-back ports carry what others send, never a controller.
constexpr const char* kThrough = "Midi Through";
// The JACK pair's client names; the server probe below uses a name of its own.
constexpr const char* kJackInClient = "Korvel MIDI in";
constexpr const char* kJackOutClient = "Korvel MIDI out";

// RtMidi prints its warnings unless told where they go; none of them needs the user.
void IgnoreError(RtMidiError::Type, const std::string&, void*) {}

void Quiet(const char*) {}

// Without the sequencer device RtMidi prints and throws; without one, there are no ALSA ports.
bool HasSequencer() { return ::access("/dev/snd/seq", R_OK | W_OK) == 0; }

// A look that never starts a server and prints nothing when none answers.
bool JackServerRuns() {
  jack_set_error_function(&Quiet);
  jack_set_info_function(&Quiet);
  jack_status_t status{};
  // With JackNoStartServer, a missing server yields nullptr instead of being started.
  jack_client_t* client = jack_client_open("korvel-midi-look", JackNoStartServer, &status);
  if (!client) {
    return false;
  }
  // Only whether a server answered matters, so the probe client closes at once.
  jack_client_close(client);
  return true;
}

bool IsOwnOrThrough(const QString& name) {
  return name.startsWith(QLatin1String(kAlsaClient) + QLatin1Char(':')) ||
         name.startsWith(QLatin1String(kThrough));
}

// Listings come from the given RtMidi object at the moment of the call, leaving out the program's
// own and loop-back ports.
template <typename Port>
QStringList PortNames(Port& port) {
  QStringList names;
  const unsigned count = port.getPortCount();
  for (unsigned index = 0; index < count; ++index) {
    const QString name = QString::fromStdString(port.getPortName(index));
    if (!IsOwnOrThrough(name)) {
      names << name;
    }
  }
  return names;
}

template <typename Port>
std::optional<unsigned> PortIndex(Port& port, const QString& name) {
  // Ports are matched by exact name, since an index is valid only for the object that listed it;
  // nullopt when the port has gone.
  const unsigned count = port.getPortCount();
  for (unsigned index = 0; index < count; ++index) {
    if (QString::fromStdString(port.getPortName(index)) == name) {
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace

// One open input: its RtMidi port and the name its messages are told with.
struct RtMidiPorts::Input {
  std::unique_ptr<RtMidiIn> port;
  QString name;
  // Points at the owner's receiver_, so a SetReceiver made after opening still reaches this input.
  const Receiver* receiver = nullptr;

  static void Arrived(double, std::vector<unsigned char>* bytes, void* self) {
    const auto* input = static_cast<Input*>(self);
    // Only messages of one to three bytes fit a MidiMessage; longer ones, empty ones, and any that
    // arrive while no receiver is set are dropped.
    if (!bytes || bytes->empty() || bytes->size() > 3 || !*input->receiver) {
      return;
    }
    MidiMessage message;
    message.size = static_cast<int>(bytes->size());
    std::copy(bytes->begin(), bytes->end(), message.bytes.begin());
    // The time stamp is taken on arrival; RtMidi's delta argument is not used.
    message.timeNs = MidiClockNs();
    (*input->receiver)(input->name, message);
  }

  void Listen() {
    // Filters out system exclusive, timing and active-sensing messages.
    port->ignoreTypes(true, true, true);
    port->setCallback(&Arrived, this);
  }
};

RtMidiPorts::RtMidiPorts() {
  // Without the sequencer device the listers stay null, so the listings hold at most the JACK
  // port.
  if (!HasSequencer()) {
    return;
  }
  try {
    alsaLister_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaClient);
    alsaLister_->setErrorCallback(&IgnoreError);
    alsaOutLister_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClient);
    alsaOutLister_->setErrorCallback(&IgnoreError);
  } catch (const RtMidiError&) {
    // Both are reset, so a failure leaves no half-made ALSA side.
    alsaLister_.reset();
    alsaOutLister_.reset();
  }
}

RtMidiPorts::~RtMidiPorts() = default;

void RtMidiPorts::SetReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

void RtMidiPorts::FindJack() {
  // Once the pair exists, later calls skip the server probe.
  if (jackIn_ || !JackServerRuns()) {
    return;
  }
  try {
    auto in = std::make_unique<Input>();
    in->port = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, kJackInClient);
    in->port->setErrorCallback(&IgnoreError);
    in->port->openVirtualPort("in");
    in->name = QString::fromLatin1(kJackPortName);
    in->receiver = &receiver_;
    auto out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, kJackOutClient);
    out->setErrorCallback(&IgnoreError);
    out->openVirtualPort("out");
    // Stored only after both ports opened; if either throws, both are reset.
    jackIn_ = std::move(in);
    jackOut_ = std::move(out);
  } catch (const RtMidiError&) {
    jackIn_.reset();
    jackOut_.reset();
  }
}

QStringList RtMidiPorts::Inputs() {
  FindJack();
  QStringList names = alsaLister_ ? PortNames(*alsaLister_) : QStringList();
  if (jackIn_) {
    names << QString::fromLatin1(kJackPortName);
  }
  return names;
}

QStringList RtMidiPorts::Outputs() {
  FindJack();
  QStringList names = alsaOutLister_ ? PortNames(*alsaOutLister_) : QStringList();
  if (jackOut_) {
    names << QString::fromLatin1(kJackPortName);
  }
  return names;
}

bool RtMidiPorts::OpenInput(const QString& port) {
  // Opening a port that is already open succeeds without opening it again.
  if (inputs_.count(port)) {
    return true;
  }
  if (port == QLatin1String(kJackPortName)) {
    if (!jackIn_) {
      return false;
    }
    // The JACK input exists from FindJack on; opening only sets its callback, and CloseInput
    // cancels it, so the port stays connected.
    jackIn_->Listen();
    return true;
  }
  if (!alsaLister_) {
    return false;
  }
  try {
    auto input = std::make_unique<Input>();
    // A fresh RtMidiIn per ALSA input, since one object opens one port; the index is looked up in
    // this object's own listing.
    input->port = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kAlsaClient);
    input->port->setErrorCallback(&IgnoreError);
    const std::optional<unsigned> index = PortIndex(*input->port, port);
    if (!index) {
      return false;
    }
    input->name = port;
    input->receiver = &receiver_;
    // The callback is set before openPort, so no message is missed between opening and listening.
    input->Listen();
    input->port->openPort(*index, "in");
    inputs_[port] = std::move(input);
    return true;
  } catch (const RtMidiError&) {
    return false;
  }
}

void RtMidiPorts::CloseInput(const QString& port) {
  if (port == QLatin1String(kJackPortName)) {
    if (jackIn_) {
      jackIn_->port->cancelCallback();
    }
    return;
  }
  // Erasing destroys the RtMidiIn and with it the open port; a name that is not open changes
  // nothing.
  inputs_.erase(port);
}

bool RtMidiPorts::OpenOutput(const QString& port) {
  if (port == QLatin1String(kJackPortName)) {
    // Opening the JACK output only sets a flag, which is false when no pair exists.
    jackOutOpen_ = jackOut_ != nullptr;
    return jackOutOpen_;
  }
  if (outputs_.count(port)) {
    return true;
  }
  if (!alsaOutLister_) {
    return false;
  }
  try {
    auto output = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kAlsaClient);
    output->setErrorCallback(&IgnoreError);
    const std::optional<unsigned> index = PortIndex(*output, port);
    if (!index) {
      return false;
    }
    output->openPort(*index, "out");
    outputs_[port] = std::move(output);
    return true;
  } catch (const RtMidiError&) {
    return false;
  }
}

void RtMidiPorts::CloseOutput(const QString& port) {
  if (port == QLatin1String(kJackPortName)) {
    jackOutOpen_ = false;
    return;
  }
  outputs_.erase(port);
}

void RtMidiPorts::Send(const QString& port, const MidiMessage& message) {
  RtMidiOut* output = nullptr;
  if (port == QLatin1String(kJackPortName)) {
    output = jackOutOpen_ ? jackOut_.get() : nullptr;
  } else if (const auto open = outputs_.find(port); open != outputs_.end()) {
    output = open->second.get();
  }
  // Messages to ports that are not open, and empty messages, are dropped without a word.
  if (!output || message.size <= 0) {
    return;
  }
  try {
    output->sendMessage(message.bytes.data(), static_cast<std::size_t>(message.size));
  } catch (const RtMidiError&) {
    // A port that went away between the look and the send: the next look lets it go.
  }
}
