/*
 * Connects each MIDI input port to the console through the mapping that suits it. A timer polls
 * the ports; each new input is opened with its same-named output, given a translator from
 * MappingLibrary::For and sent its lights, and each vanished one is closed and dropped. Messages
 * arrive on MIDI threads: Received translates them under lock_, moves the wheels at once and
 * queues every other action to this object's thread, where Perform sets the controls. lock_ guards
 * open_, motion_ and learning_, and ports are closed outside it. While learning, messages go to
 * Learn instead, and FinishLearn saves them into the user's mapping and rebuilds every translator.
 */
#include "midi/midicontrollers.h"

#include "platform/deckmotion.h"

#include <QMetaObject>

#include <algorithm>

namespace {

// Compared with midimapping::Kind of a learned status to tell a note button from other messages.
constexpr std::uint8_t kNoteOn = 0x90;

}  // namespace

// One controller: its input port, its translator (none while no mapping suits) and whether its
// output of the same name is open for its lights.
struct MidiControllers::Open {
  QString port;
  std::unique_ptr<MidiTranslator> translator;
  // False when the port has no output of that name or it failed to open; SendLight sends nothing
  // then.
  bool output = false;
};

MidiControllers::MidiControllers(MidiPorts& ports, MappingLibrary& mappings, ControlTarget& target,
                                 DeckMotion* motion, QObject* parent)
    : QObject(parent), ports_(ports), mappings_(mappings), target_(target), motion_(motion) {
  // The receiver runs on MIDI input threads, not this object's thread, so Received takes lock_ for
  // everything it reads.
  ports_.SetReceiver(
      [this](const QString& port, const MidiMessage& message) { Received(port, message); });
  tmrPorts_.setInterval(kPortCheckMs);
  connect(&tmrPorts_, &QTimer::timeout, this, &MidiControllers::CheckPorts);
}

MidiControllers::~MidiControllers() { Stop(); }

void MidiControllers::SetMotion(DeckMotion* motion) {
  const std::lock_guard<std::mutex> hold(lock_);
  motion_ = motion;
}

void MidiControllers::Start() {
  // Mappings are read before the first check so the first ports connected get their translators.
  mappings_.Load();
  CheckPorts();
  tmrPorts_.start();
}

void MidiControllers::Stop() {
  tmrPorts_.stop();
  std::vector<QString> ports;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [port, open] : open_) {
      ports.push_back(port);
    }
  }
  // Closing an input waits for its thread, which may be waiting for the lock: closed outside.
  for (const QString& port : ports) {
    ports_.CloseInput(port);
    ports_.CloseOutput(port);
  }
  const std::lock_guard<std::mutex> hold(lock_);
  // Cleared only after every port is closed, so no input thread can still be using an entry when
  // it goes.
  open_.clear();
}

std::unique_ptr<MidiTranslator> MidiControllers::TranslatorFor(const QString& port) {
  // No suiting mapping: the port stays open without a translator and Received drops its messages.
  const StoredMapping* stored = mappings_.For(port);
  if (!stored) {
    return nullptr;
  }
  auto translator = std::make_unique<MidiTranslator>(stored->mapping);
  for (const MappingEntry& entry : stored->mapping.controls) {
    // Primes the translator with each mapped control's present value, so it starts from the
    // console's state.
    translator->ValueChanged(entry.control, target_.Value(entry.control));
  }
  return translator;
}

void MidiControllers::CheckPorts() {
  const QStringList inputs = ports_.Inputs();
  std::vector<QString> gone;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [port, open] : open_) {
      if (!inputs.contains(port)) {
        gone.push_back(port);
      }
    }
  }
  for (const QString& port : gone) {
    ports_.CloseInput(port);
    ports_.CloseOutput(port);
    const std::lock_guard<std::mutex> hold(lock_);
    // Erased only after the port is closed, as in Stop.
    open_.erase(port);
  }
  bool added = false;
  for (const QString& port : inputs) {
    bool known = false;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      // open_ keeps every port tried, opened or not, so only ports never seen count as new.
      known = open_.count(port) > 0;
    }
    if (!known) {
      Connect(port);
      added = true;
    }
  }
  if (added || !gone.empty()) {
    emit controllersChanged();
  }
}

void MidiControllers::Connect(const QString& port) {
  auto open = std::make_unique<Open>();
  open->port = port;
  open->translator = TranslatorFor(port);
  Open* connected = open.get();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Inserted before OpenInput, so a message arriving at once finds its entry.
    open_[port] = std::move(open);
  }
  // Kept even when it would not open, so it is not tried again every second.
  ports_.OpenInput(port);
  if (ports_.Outputs().contains(port)) {
    connected->output = ports_.OpenOutput(port);
  }
  // The controller's lights are set to the console's present state as soon as it is connected.
  SendLights(*connected);
}

void MidiControllers::Received(const QString& port, const MidiMessage& message) {
  std::vector<MidiAction> actions;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // While learning, every message from any port goes to Learn on this object's thread and
    // nothing is performed.
    if (learning_) {
      QMetaObject::invokeMethod(
          this, [this, port, message] { Learn(port, message); }, Qt::QueuedConnection);
      return;
    }
    const auto found = open_.find(port);
    if (found == open_.end() || !found->second->translator) {
      return;
    }
    // The translator is used and changed under the lock, since ValueChanged and ReloadMappings
    // touch it from this object's thread.
    actions = found->second->translator->Translate(message);
    // The wheels go on from here, one MIDI thread at a time under the lock.
    for (const MidiAction& action : actions) {
      if (action.kind == MidiAction::Kind::Motion && motion_) {
        motion_->Move(action.control.deck, action.motion);
      }
    }
  }
  // Motion is already applied; only the remaining actions are copied into the queued call.
  actions.erase(std::remove_if(actions.begin(), actions.end(),
                               [](const MidiAction& action) {
                                 return action.kind == MidiAction::Kind::Motion;
                               }),
                actions.end());
  if (!actions.empty()) {
    // Queued so target_ is only touched on this object's thread.
    QMetaObject::invokeMethod(
        this, [this, actions] { Perform(actions); }, Qt::QueuedConnection);
  }
}

void MidiControllers::Perform(const std::vector<MidiAction>& actions) {
  for (const MidiAction& action : actions) {
    if (action.kind == MidiAction::Kind::Press) {
      target_.Press(action.control);
    } else {
      target_.Set(action.control, action.value);
    }
  }
}

void MidiControllers::ValueChanged(int deck, Control control, double value) {
  const ControlAddress address{deck, control};
  // The lock is held for the whole loop, sends included, so no translator is replaced meanwhile.
  const std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [port, open] : open_) {
    if (!open->translator) {
      continue;
    }
    open->translator->ValueChanged(address, value);
    for (const MappingLight& light : open->translator->Mapping().lights) {
      if (midimapping::SameControl(light.control, address)) {
        SendLight(*open, light, value);
      }
    }
  }
}

void MidiControllers::SendLights(const Open& open) {
  if (!open.translator || !open.output) {
    return;
  }
  for (const MappingLight& light : open.translator->Mapping().lights) {
    SendLight(open, light, target_.Value(light.control));
  }
}

void MidiControllers::SendLight(const Open& open, const MappingLight& light, double value) {
  if (!open.output) {
    return;
  }
  MidiMessage message;
  // Any non-zero value lights: 0.5 sends light.on, 0 sends light.off.
  message.bytes = {light.midi.status, light.midi.data1, value != 0 ? light.on : light.off};
  message.size = 3;
  message.timeNs = MidiClockNs();
  ports_.Send(open.port, message);
}

std::vector<MidiControllers::Controller> MidiControllers::Controllers() const {
  std::vector<Controller> controllers;
  const std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [port, open] : open_) {
    // Mapping name and path stay empty when no mapping suits the port.
    Controller one{port, {}, {}, open->output};
    if (const StoredMapping* stored = mappings_.For(port)) {
      one.mapping = stored->mapping.name;
      one.mappingPath = stored->path;
    }
    controllers.push_back(one);
  }
  return controllers;
}

void MidiControllers::BeginLearn(const ControlAddress& control, bool shiftLayer) {
  learner_.Begin(control, shiftLayer);
  // Cleared so the next controller heard becomes the one learned.
  learnPort_.clear();
  const std::lock_guard<std::mutex> hold(lock_);
  learning_ = true;
}

void MidiControllers::BeginLearnShift() {
  learner_.BeginShiftButton();
  learnPort_.clear();
  const std::lock_guard<std::mutex> hold(lock_);
  learning_ = true;
}

void MidiControllers::CancelLearn() {
  learner_.Cancel();
  const std::lock_guard<std::mutex> hold(lock_);
  learning_ = false;
}

bool MidiControllers::IsLearning() const { return learner_.IsLearning(); }

void MidiControllers::Learn(const QString& port, const MidiMessage& message) {
  // A message queued before CancelLearn or FinishLearn can arrive late; it is dropped here.
  if (!learner_.IsLearning()) {
    return;
  }
  // The first controller heard is the one learned; another's messages meanwhile are not its.
  if (learnPort_.isEmpty()) {
    learnPort_ = port;
  }
  if (port != learnPort_) {
    return;
  }
  learner_.Feed(message);
  emit learnHeard(learner_.Heard());
}

MidiControllers::LearnResult MidiControllers::FinishLearn() {
  const MidiLearner::Outcome outcome = learner_.Decide();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    learning_ = false;
  }
  if (!outcome.error.isEmpty()) {
    return {false, outcome.error};
  }
  StoredMapping stored = mappings_.UserMappingFor(learnPort_);
  MidiMapping& mapping = stored.mapping;
  if (outcome.shift) {
    mapping.shift = outcome.shift;
  }
  for (const MappingEntry& entry : outcome.entries) {
    // Learning a message again replaces what it did on that layer.
    mapping.controls.erase(std::remove_if(mapping.controls.begin(), mapping.controls.end(),
                                          [&](const MappingEntry& old) {
                                            // The same message on the same layer is replaced; on
                                            // the other layer it is kept.
                                            return old.midi == entry.midi &&
                                                   old.shift == entry.shift;
                                          }),
                           mapping.controls.end());
    mapping.controls.push_back(entry);
    // A button learned from a note usually lights by the same note.
    const ControlKind kind = controltable::Spec(entry.control.control).kind;
    const bool lit =
        std::any_of(mapping.lights.begin(), mapping.lights.end(), [&](const MappingLight& light) {
          return midimapping::SameControl(light.control, entry.control);
        });
    // Only an unshifted note-on learned for a toggle or Play gets a light, on at 127 and off at 0,
    // and only when no light covers that control yet.
    if (!lit && !entry.shift && midimapping::Kind(entry.midi.status) == kNoteOn &&
        (kind == ControlKind::Toggle || entry.control.control == Control::Play)) {
      mapping.lights.push_back({entry.control, entry.midi, 127, 0});
    }
  }
  // TrySave reloads the library itself; ReloadMappings reads again and also rebuilds the
  // translators.
  if (const std::optional<QString> error = mappings_.TrySave(stored)) {
    return {false, *error};
  }
  ReloadMappings();
  return {true, QStringLiteral("Learned %1 into %2").arg(outcome.description, stored.path)};
}

std::optional<QString> MidiControllers::TryRemoveEntry(const QString& path, std::size_t index) {
  for (const StoredMapping& stored : mappings_.Mappings()) {
    if (stored.path != path) {
      continue;
    }
    // A copy, because TrySave rebuilds the vector this loop walks; returning straight after keeps
    // the loop off the freed elements.
    StoredMapping changed = stored;
    if (index >= changed.mapping.controls.size()) {
      // Reported one-based: index 0 is entry 1.
      return QStringLiteral("%1 has no entry %2").arg(path).arg(index + 1);
    }
    changed.mapping.controls.erase(changed.mapping.controls.begin() +
                                   static_cast<std::ptrdiff_t>(index));
    if (const std::optional<QString> error = mappings_.TrySave(changed)) {
      return error;
    }
    ReloadMappings();
    return std::nullopt;
  }
  return QStringLiteral("No mapping is kept in %1").arg(path);
}

void MidiControllers::ReloadMappings() {
  mappings_.Load();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    for (auto& [port, open] : open_) {
      // Every translator is rebuilt under the lock, so a MIDI thread never sees a half-replaced
      // set.
      open->translator = TranslatorFor(port);
    }
  }
  emit controllersChanged();
}
