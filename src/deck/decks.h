#pragma once

#include "deck/deck.h"

#include <QString>

#include <cstdint>

// What the configuration's crossfade options ask of the decks and automix (copies of the
// preferences XFadingPos, AutoFade, AutoPunchIn, StopOnPunchOut and BeatMatchedCrossfades).
struct CrossfadeOptions {
  bool FromPunchOut = false;    // automix counts its windows from a song's punch-out
  bool AutoFade = false;        // automix fades the outgoing deck out and the incoming one in
  bool AutoPunchIn = false;     // a loaded song stands at its punch-in, the cue point there
  bool StopOnPunchOut = false;  // a deck stops when it reaches its song's punch-out
  // Automix starts a song whose tempo suits the playing one synced, on its downbeat.
  bool BeatMatched = true;
};

// The two decks, held once by the session, and what the deck procedures share between them:
// the preset player, the marquee, the live crossfade options and the order of the decks' loads.
// This is the one place that holds a deck per deck; everything else asks it for `deck`.
class Decks {
public:
  Decks() = default;
  Decks(const Decks&) = delete;
  Decks& operator=(const Decks&) = delete;

  Deck& operator[](int deck) { return deck == kDeckA ? a_ : b_; }
  const Deck& operator[](int deck) const { return deck == kDeckA ? a_ : b_; }

  // The song the tap-tempo window edits: positive from a deck's tempo button, negated from the
  // properties dialog; 0 none.
  int16_t BPMSongIdx = 0;
  ServerPlayer* PresetPlayer = nullptr;
  QString MarqueeText;  // scrolled in the minimized caption
  int16_t MarqueePos = 0;
  int16_t LastPreset = 0;            // 1 to 4, 0 none
  int16_t LiveCrossfadeSeconds = 0;  // copy of the preference XFading
  CrossfadeOptions LiveCrossfadeOptions;
  // The order of the decks' loads and starts, which automix reads to tell what the DJ did from
  // what it did itself: each file a deck's player takes, and the first run of each such song,
  // gets the next number.
  uint32_t DeckEvents = 0;

private:
  Deck a_{kDeckA};
  Deck b_{kDeckB};
};
