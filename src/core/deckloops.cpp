/*
 * Sets, plays, resizes and ends each deck's loops and rolls, and jumps a deck by beats. Every
 * action first checks IsOpen and starts from the loop stored on the deck. A loop that plays goes
 * to the player through Play, and SetLoop stores it only once the player accepts; loop-in points
 * and idle resizes are stored directly. Beat lengths come from AfterBeats, by grid or else by
 * tempo, and PlaceOf snaps starting places with Quantize.
 */
#include "core/deckloops.h"

#include "core/consolecontrols.h"
#include "deck/decks.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>

namespace {

bool ValidDeck(int deck) { return deck == kDeckA || deck == kDeckB; }

}  // namespace

DeckLoops::DeckLoops(Decks& decks, const SongTable& songs, const ConsoleControls& controls)
    : decks_(decks), songs_(songs), controls_(controls) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    Deck& one = decks_[deck];
    // Every load of a file on the deck clears its stored loop, so nothing of the old song's loop
    // carries over.
    QObject::connect(&one, &Deck::loaded, &one, [&one] { one.SetLoop(DeckLoop{}); });
  }
}

bool DeckLoops::IsOpen(int deck) const {
  return ValidDeck(deck) && decks_[deck].DeckOpen && decks_[deck].DeckPlayer;
}

double DeckLoops::PositionOf(int deck) const { return decks_[deck].DeckPlayer->Position(); }

double DeckLoops::PlaceOf(int deck) const {
  const BeatGrid& grid = decks_[deck].DeckGrid();
  const double at = PositionOf(deck);
  // Quantize without a valid grid falls back to the unsnapped position.
  return controls_.Quantized() && grid.Valid() ? grid.NearestBeat(at) : at;
}

std::optional<double> DeckLoops::AfterBeats(int deck, double fromSeconds, double beats) const {
  const BeatGrid& grid = decks_[deck].DeckGrid();
  if (grid.Valid()) {
    return grid.BeatTime(grid.BeatPosition(fromSeconds) + beats);
  }
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (!song || !(song->TempoInUse() > 0)) {
    return std::nullopt;
  }
  // Without a grid a beat lasts 60 / tempo seconds: 4 beats at 120 BPM after 10 s gives 12 s.
  return fromSeconds + beats * 60.0 / song->TempoInUse();
}

std::optional<DeckLoop> DeckLoops::BeatsLoop(int deck, double startSeconds, double beats) const {
  const std::optional<double> end = AfterBeats(deck, startSeconds, beats);
  if (!end) {
    return std::nullopt;
  }
  DeckLoop loop;
  loop.inSeconds = startSeconds;
  // An end past the song is cut to its duration; the IsWhole check then decides whether the loop
  // is usable.
  loop.outSeconds = std::min(*end, decks_[deck].DeckDuration);
  loop.beats = beats;
  loop.playing = true;
  return loop.IsWhole() ? std::optional<DeckLoop>(loop) : std::nullopt;
}

bool DeckLoops::Play(int deck, const DeckLoop& loop) {
  const auto how = loop.rolling ? ServerPlayer::LoopPlay::Roll : ServerPlayer::LoopPlay::Loop;
  if (!decks_[deck].DeckPlayer->SetLoop(loop.inSeconds, loop.outSeconds, how)) {
    return false;
  }
  // The deck keeps the loop only once the player has taken it.
  decks_[deck].SetLoop(loop);
  return true;
}

// Taken by value, so the stored loop keeps its ends with playing and rolling cleared, ready for
// Reloop.
bool DeckLoops::Stop(int deck, DeckLoop loop) {
  if (!decks_[deck].DeckPlayer->EndLoop()) {
    return false;
  }
  loop.playing = false;
  loop.rolling = false;
  decks_[deck].SetLoop(loop);
  return true;
}

bool DeckLoops::LoopIn(int deck) {
  if (!IsOpen(deck)) {
    return false;
  }
  DeckLoop loop = decks_[deck].Loop();
  if (loop.playing && !Stop(deck, loop)) {
    return false;
  }
  // Setting a new in point discards the old out point and beat count until LoopOut.
  loop = DeckLoop{};
  loop.inSeconds = PlaceOf(deck);
  decks_[deck].SetLoop(loop);
  return true;
}

bool DeckLoops::LoopOut(int deck) {
  if (!IsOpen(deck) || !decks_[deck].Loop().HasIn()) {
    return false;
  }
  DeckLoop loop = decks_[deck].Loop();
  loop.outSeconds = PlaceOf(deck);
  loop.playing = true;
  loop.rolling = false;
  loop.beats = 0;
  return loop.IsWhole() && Play(deck, loop);
}

bool DeckLoops::Reloop(int deck) {
  if (!IsOpen(deck)) {
    return false;
  }
  DeckLoop loop = decks_[deck].Loop();
  if (loop.playing) {
    return Stop(deck, loop);
  }
  loop.playing = true;
  return loop.IsWhole() && Play(deck, loop);
}

bool DeckLoops::BeatLoop(int deck, double beats) {
  if (!IsOpen(deck)) {
    return false;
  }
  const DeckLoop& playing = decks_[deck].Loop();
  // Pressing the size of the loop already playing, and not a roll, turns it off.
  if (playing.playing && !playing.rolling && playing.beats == beats) {
    return Stop(deck, playing);
  }
  const std::optional<DeckLoop> loop =
      BeatsLoop(deck, PlaceOf(deck), std::clamp(beats, kMinBeats, kMaxBeats));
  return loop && Play(deck, *loop);
}

bool DeckLoops::Resize(int deck, double factor) {
  if (!IsOpen(deck) || !decks_[deck].Loop().IsWhole()) {
    return false;
  }
  DeckLoop loop = decks_[deck].Loop();
  if (loop.beats > 0) {
    const double beats = loop.beats * factor;
    // Past the limits the loop stays as it is and the press still succeeds: halving 1/32 of a beat
    // gives 1/64.
    if (beats < kMinBeats || beats > kMaxBeats) {
      return true;  // held at the smallest and largest size
    }
    const std::optional<DeckLoop> resized = BeatsLoop(deck, loop.inSeconds, beats);
    if (!resized) {
      return false;
    }
    loop.outSeconds = resized->outSeconds;
    loop.beats = beats;
  } else {
    // A loop closed by hand scales by length: in 10 s, out 14 s, doubled gives out 18 s, capped at
    // the song's duration.
    loop.outSeconds =
        std::min(loop.inSeconds + loop.LengthSeconds() * factor, decks_[deck].DeckDuration);
  }
  if (!loop.IsWhole()) {
    return false;
  }
  if (!loop.playing) {
    decks_[deck].SetLoop(loop);
    return true;
  }
  return Play(deck, loop);
}

bool DeckLoops::Halve(int deck) { return Resize(deck, 0.5); }

bool DeckLoops::Double(int deck) { return Resize(deck, 2); }

bool DeckLoops::Roll(int deck, double beats) {
  if (!IsOpen(deck)) {
    return false;
  }
  const DeckLoop& now = decks_[deck].Loop();
  if (beats <= 0) {
    // Zero or less ends a roll in progress, and succeeds at once when none rolls.
    return !now.rolling || Stop(deck, now);
  }
  if (now.rolling && now.beats == beats) {
    return true;  // a held key repeating
  }
  std::optional<DeckLoop> loop =
      BeatsLoop(deck, PlaceOf(deck), std::clamp(beats, kMinBeats, kMaxBeats));
  if (!loop) {
    return false;
  }
  loop->rolling = true;
  return Play(deck, *loop);
}

bool DeckLoops::BeatJump(int deck, double beats) {
  if (!IsOpen(deck)) {
    return false;
  }
  const double from = PositionOf(deck);
  const std::optional<double> after = AfterBeats(deck, from, beats);
  if (!after) {
    return false;
  }
  const double to = std::clamp(*after, 0.0, decks_[deck].DeckDuration);
  if (!decks_[deck].DeckPlayer->JumpTo(to)) {
    return false;
  }
  // A loop playing moves with the deck.
  DeckLoop loop = decks_[deck].Loop();
  if (loop.playing && loop.IsWhole()) {
    const double shift = to - from;
    // Both ends shift by the distance actually jumped: a 2 s jump moves a 10 to 12 s loop to 12 to
    // 14 s, each end kept inside the song.
    loop.inSeconds = std::max(0.0, loop.inSeconds + shift);
    loop.outSeconds = std::min(decks_[deck].DeckDuration, loop.outSeconds + shift);
    if (!loop.IsWhole() || !Play(deck, loop)) {
      return false;
    }
  }
  // Cue follows the jump, so Cue returns to where the deck landed.
  decks_[deck].DeckCuePos = to;
  emit decks_[deck].seeked(to);
  return true;
}
