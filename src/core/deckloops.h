#pragma once

#include "deck/deckloop.h"

#include <optional>

class ConsoleControls;
class Decks;
class SongTable;

// The decks' loops, set from where a deck plays: loop in and out, reloop, loops and rolls of a
// number of beats, halving and doubling, and jumps by beats. The beats come from the deck's
// grid, or without one from its song's tempo (its own, else the analysis's); a deck with
// neither refuses what is counted in beats. With Quantize a loop's ends and a roll's start fall
// on the deck's nearest beat.
//
// The deck's player wraps the loop where it reads the song; the deck keeps the loop as the DJ
// set it (Deck::Loop, told by loopChanged), which a new song clears.
class DeckLoops {
public:
  static constexpr double kMinBeats = 1.0 / 32;
  static constexpr double kMaxBeats = 32;

  DeckLoops(Decks& decks, const SongTable& songs, const ConsoleControls& controls);

  // Each is false when the deck has no song open or the player refused.
  bool LoopIn(int deck);
  bool LoopOut(int deck);
  // Plays the deck's last loop again, or plays on out of the loop playing.
  bool Reloop(int deck);
  // A loop of `beats` from where the deck plays; the same size again while it plays ends it.
  bool BeatLoop(int deck, double beats);
  bool Halve(int deck);
  bool Double(int deck);
  // A roll of `beats` while above 0; 0 ends the roll, the deck going on where it would have been.
  bool Roll(int deck, double beats);
  bool BeatJump(int deck, double beats);

private:
  bool IsOpen(int deck) const;
  double PositionOf(int deck) const;
  // Where the deck plays, on its nearest beat with Quantize when it has a grid.
  double PlaceOf(int deck) const;
  // The time `beats` after `fromSeconds`, by the deck's grid or its song's tempo; none when the
  // deck has neither.
  std::optional<double> AfterBeats(int deck, double fromSeconds, double beats) const;
  // The loop of `beats` from `startSeconds`, held inside the song.
  std::optional<DeckLoop> BeatsLoop(int deck, double startSeconds, double beats) const;
  // Hands the loop to the deck's player (a playing one) and keeps it on the deck.
  bool Play(int deck, const DeckLoop& loop);
  bool Stop(int deck, DeckLoop loop);
  bool Resize(int deck, double factor);

  Decks& decks_;
  const SongTable& songs_;
  const ConsoleControls& controls_;
};
