#pragma once

#include "midi/controltarget.h"
#include "midi/mappinglibrary.h"
#include "midi/midicontrollers.h"

#include <QObject>

#include <memory>

class ControlSurface;
class DeckMotion;
class Decks;
class MidiPorts;

// The session's MIDI controllers: their messages set the control surface's controls, the
// surface's changes light their buttons, and their jog wheels move the decks' players directly.
class SessionControllers : public QObject, private ControlTarget {
  Q_OBJECT
public:
  SessionControllers(MidiPorts& ports, const QString& mappingsFolder, ControlSurface& surface,
                     QObject* parent = nullptr);

  // Once the players exist: the wheels reach them through `motion` (none: wheels move nothing),
  // and the ports are opened.
  void Start(std::shared_ptr<DeckMotion> motion, const Decks& decks);
  void Stop();
  MidiControllers& Controllers() { return *controllers_; }

private:
  void Set(const ControlAddress& control, double value) override;
  void Press(const ControlAddress& control) override;
  double Value(const ControlAddress& control) const override;

  MidiPorts& ports_;
  ControlSurface& surface_;
  MappingLibrary mappings_;
  std::shared_ptr<DeckMotion> motion_;
  std::unique_ptr<MidiControllers> controllers_;
};
