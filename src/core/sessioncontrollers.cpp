/*
 * Connects MIDI controllers to the control surface. This object is the controllers' ControlTarget,
 * so controller messages arrive in Set and Press and go on to the surface, and the surface's
 * valueChanged is forwarded back to the controllers. Start must follow construction once the
 * decks' players exist, because it binds the wheels and starts the controllers.
 */
#include "core/sessioncontrollers.h"

#include "core/controlsurface.h"
#include "deck/decks.h"
#include "platform/deckmotion.h"

SessionControllers::SessionControllers(MidiPorts& ports, const QString& mappingsFolder,
                                       ControlSurface& surface, QObject* parent)
    : QObject(parent), ports_(ports), surface_(surface), mappings_(mappingsFolder) {
  // mappings_ is declared before controllers_, so it is already built when passed here.
  controllers_ = std::make_unique<MidiControllers>(ports_, mappings_,
                                                   static_cast<ControlTarget&>(*this), nullptr);
}

void SessionControllers::Start(std::shared_ptr<DeckMotion> motion, const Decks& decks) {
  motion_ = std::move(motion);
  // With no motion nothing is bound, and the controllers are given a null motion.
  if (motion_) {
    for (int deck = 0; deck < kDeckCount; ++deck) {
      motion_->Bind(deck, decks[deck].DeckPlayer);
    }
  }
  controllers_->SetMotion(motion_.get());
  connect(&surface_, &ControlSurface::valueChanged, controllers_.get(),
          &MidiControllers::ValueChanged);
  controllers_->Start();
}

void SessionControllers::Stop() { controllers_->Stop(); }

// A controller's refusal (a step on a deck with no song) is no news to the DJ at the hardware.
void SessionControllers::Set(const ControlAddress& control, double value) {
  (void)surface_.TrySet(control, value);
}

// A refused press is dropped, as with Set.
void SessionControllers::Press(const ControlAddress& control) { (void)surface_.TryPress(control); }

double SessionControllers::Value(const ControlAddress& control) const {
  return surface_.Value(control);
}
