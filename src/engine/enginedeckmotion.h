#pragma once

#include "platform/deckmotion.h"

#include <array>
#include <atomic>
#include <memory>

class AudioEngine;

// Jog wheels into the engine's mixer: each deck's movements go to its player's mixer channel,
// past the user-interface thread's command queue.
class EngineDeckMotion final : public DeckMotion {
public:
  explicit EngineDeckMotion(std::shared_ptr<AudioEngine> engine);

  void Bind(int deck, ServerPlayer* player) override;
  bool Move(int deck, const DeckMotionEvent& event) override;

private:
  std::shared_ptr<AudioEngine> engine_;
  std::array<std::atomic<int>, 2> channels_{};  // -1: the deck has no engine player
};
