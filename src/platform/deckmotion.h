#pragma once

#include <cstdint>

class ServerPlayer;

// A jog wheel's movement on its way to a deck's sound, straight from the MIDI thread to the
// audio thread: a busy window never holds a wheel up.
struct DeckMotionEvent {
  enum class Kind : std::uint8_t {
    Turn,     // the wheel turned by `ticks` (negative backwards)
    Scratch,  // a wheel without a touch sensor turned: the deck follows it until it rests
    Touch,    // the hand is on the platter: the deck follows the wheel
    Release,  // the hand is off: back to the deck's own speed
  };
  Kind kind = Kind::Turn;
  double ticks = 0;
  std::int64_t timeNs = 0;  // when the message arrived (MidiClockNs)
};

// Where a deck's wheel movements go. Bind runs on the user-interface thread when a deck's
// player is made; Move on one MIDI thread at a time, never waiting.
class DeckMotion {
public:
  virtual ~DeckMotion() = default;
  virtual void Bind(int deck, ServerPlayer* player) = 0;
  // False when the deck has no player that can move, or the way is full.
  virtual bool Move(int deck, const DeckMotionEvent& event) = 0;
};
