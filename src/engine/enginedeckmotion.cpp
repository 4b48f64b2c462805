/*
 * Routes jog-wheel movements of two decks straight to mixer channels. Bind records each deck's
 * channel number in an atomic slot, and Move reads that slot to post the event to the mixer. A
 * deck that was never bound, or was bound to something other than an EnginePlayer, holds -1, and
 * its moves return false.
 */
#include "engine/enginedeckmotion.h"

#include "engine/audioengine.h"
#include "engine/engineplayer.h"

EngineDeckMotion::EngineDeckMotion(std::shared_ptr<AudioEngine> engine)
    : engine_(std::move(engine)) {
  for (auto& channel : channels_) {
    channel.store(-1);
  }
}

void EngineDeckMotion::Bind(int deck, ServerPlayer* player) {
  if (deck < 0 || deck >= static_cast<int>(channels_.size())) {
    return;
  }
  const auto* enginePlayer = dynamic_cast<const EnginePlayer*>(player);
  // The release store pairs with the acquire load in Move, so a Move on another thread sees the
  // channel that Bind stored.
  channels_[static_cast<std::size_t>(deck)].store(enginePlayer ? enginePlayer->Channel() : -1,
                                                  std::memory_order_release);
}

bool EngineDeckMotion::Move(int deck, const DeckMotionEvent& event) {
  if (deck < 0 || deck >= static_cast<int>(channels_.size())) {
    return false;
  }
  const int channel = channels_[static_cast<std::size_t>(deck)].load(std::memory_order_acquire);
  return channel >= 0 && engine_->GetMixer().PostMotion(channel, event);
}
