#pragma once

#include "midi/controltarget.h"
#include "midi/mappinglibrary.h"
#include "midi/midilearner.h"
#include "midi/miditranslator.h"
#include "platform/midiports.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <mutex>

class DeckMotion;

// The MIDI controllers plugged in: every input port is opened (ports that come or go are
// picked up or let go at the next look, once a second), each with the mapping that suits it.
// A message is translated on the MIDI thread it came in on: a jog wheel's movement goes from
// there straight to the deck's sound (DeckMotion), everything else is queued to the
// user-interface thread and set through the controls. Each controller's lights follow the
// controls it maps, and all are sent when it connects.
//
// Learning: while the learner learns, messages go to it instead of the controls; Finish adds
// what it decided to the user's mapping for the port the messages came from.
class MidiControllers : public QObject {
  Q_OBJECT
public:
  static constexpr int kPortCheckMs = 1000;

  // motion: where jog wheels go; nothing lets them move nothing.
  MidiControllers(MidiPorts& ports, MappingLibrary& mappings, ControlTarget& target,
                  DeckMotion* motion, QObject* parent = nullptr);
  ~MidiControllers() override;

  // Where jog wheels go from now on.
  void SetMotion(DeckMotion* motion);
  // The first look at the ports, then one every kPortCheckMs; Stop closes every port.
  void Start();
  void Stop();
  // Looks at the ports now.
  void CheckPorts();

  struct Controller {
    QString port;
    QString mapping;  // its name, empty when none suits
    QString mappingPath;
    bool lights = false;  // an output of the same name takes its lights
  };
  std::vector<Controller> Controllers() const;
  MappingLibrary& Mappings() { return mappings_; }

  // A control changed (ControlSurface::valueChanged): the lights that show it, and soft
  // takeover's knowledge of where it stands.
  void ValueChanged(int deck, Control control, double value);

  void BeginLearn(const ControlAddress& control, bool shiftLayer);
  void BeginLearnShift();
  void CancelLearn();
  bool IsLearning() const;
  // Decides what was heard and adds it to the user's mapping for that port; the description of
  // what was learned, or the error.
  struct LearnResult {
    bool learned = false;
    QString text;
  };
  LearnResult FinishLearn();
  // Removes entry `index` from the user's mapping of `path`.
  [[nodiscard]] std::optional<QString> TryRemoveEntry(const QString& path, std::size_t index);
  // Every mapping read again and given to the controllers.
  void ReloadMappings();

signals:
  void controllersChanged();
  // A message reached the learner ("CC 7, channel 1").
  void learnHeard(int messages);

private:
  struct Open;
  // MIDI thread.
  void Received(const QString& port, const MidiMessage& message);
  // User-interface thread.
  void Perform(const std::vector<MidiAction>& actions);
  void Learn(const QString& port, const MidiMessage& message);
  void Connect(const QString& port);
  void SendLights(const Open& open);
  void SendLight(const Open& open, const MappingLight& light, double value);
  std::unique_ptr<MidiTranslator> TranslatorFor(const QString& port);

  MidiPorts& ports_;
  MappingLibrary& mappings_;
  ControlTarget& target_;
  DeckMotion* motion_;
  QTimer tmrPorts_;
  // The open controllers by input port; the lock keeps the MIDI threads and the
  // user-interface thread off each other's translators.
  mutable std::mutex lock_;
  std::map<QString, std::unique_ptr<Open>> open_;
  bool learning_ = false;  // under lock_
  MidiLearner learner_;    // user-interface thread
  QString learnPort_;
};
