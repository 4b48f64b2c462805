/*
 * Turns pad presses into jumps to, or setting and clearing of, the loaded song's first eight cue
 * points, and asks the deck's player to keep the sound decoded at every set cue point and the
 * loop's in point. Cue times live in the song's record in the song table; a time above 0 marks a
 * set cue. Setting or clearing a pad saves the song's data, then redraws the marks, refreshes the
 * decoded places and emits padsChanged on every deck holding that song. Loads, opens and loop
 * changes reach this class through the connections made in the constructor.
 */
#include "core/hotcues.h"

#include "core/consolecontrols.h"
#include "core/decktimedisplay.h"
#include "deck/decks.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>
#include <vector>

namespace {

bool ValidDeck(int deck) { return deck == kDeckA || deck == kDeckB; }
bool ValidPad(int pad) { return pad >= 1 && pad <= HotCues::kPads; }
// A cue time of 0 marks an empty slot: a pad set at the very start keeps the first millisecond.
constexpr double kEarliestCueSeconds = 0.001;

}  // namespace

HotCues::HotCues(Decks& decks, SongTable& songs, SongLibrary& library, ConsoleControls& controls,
                 DeckTimeDisplay& display, QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      library_(library),
      controls_(controls),
      display_(display) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // A load only announces the new pads; the cue places are handed to the player once the deck
    // has opened.
    connect(&decks_[deck], &Deck::loaded, this, [this, deck] { emit padsChanged(deck); });
    connect(&decks_[deck], &Deck::opened, this, [this, deck] { KeepCuesReady(deck); });
    connect(&decks_[deck], &Deck::loopChanged, this, [this, deck] {
      KeepCuesReady(deck);
      display_.DrawMarks(deck);  // the loop in the mark strip
    });
  }
}

const SongRecord* HotCues::SongOf(int deck) const {
  return ValidDeck(deck) ? songs_.Find(decks_[deck].DeckSong) : nullptr;
}

std::optional<double> HotCues::PadSeconds(int deck, int pad) const {
  const SongRecord* song = SongOf(deck);
  // The negated comparison also counts a NaN time as empty.
  if (!song || !ValidPad(pad) || !(song->CueTime[static_cast<size_t>(pad - 1)] > 0)) {
    return std::nullopt;
  }
  return song->CueTime[static_cast<size_t>(pad - 1)];
}

QString HotCues::PadDescription(int deck, int pad) const {
  const SongRecord* song = SongOf(deck);
  return song && ValidPad(pad) ? song->CueDesc[static_cast<size_t>(pad - 1)] : QString();
}

bool HotCues::Press(int deck, int pad, PadPress press) {
  if (!ValidDeck(deck) || !ValidPad(pad) || !decks_[deck].DeckOpen || !SongOf(deck)) {
    return false;
  }
  if (press == PadPress::Clear) {
    return ClearPad(deck, pad);
  }
  // Pads are the first eight cue points, so pad n is cue n: a set pad jumps there, an empty one
  // records the current position.
  return PadSeconds(deck, pad) ? GoToCuePoint(decks_, songs_, controls_, deck, pad)
                               : SetPad(deck, pad);
}

bool GoToCuePoint(Decks& decks, const SongTable& songs, ConsoleControls& controls, int deck,
                  int cue) {
  const SongRecord* song = ValidDeck(deck) ? songs.Find(decks[deck].DeckSong) : nullptr;
  ServerPlayer* player = song ? decks[deck].DeckPlayer : nullptr;
  if (!player || cue < 1 || cue > SongRecord::kCuePoints) {
    return false;
  }
  const auto slot = static_cast<size_t>(cue - 1);
  const double cueTime = song->CueTime[slot];
  // A refused jump leaves the deck's cue index, cue position and third line unchanged.
  if (!(cueTime > 0) || !player->JumpTo(cueTime)) {
    return false;
  }
  controls.SetThirdLine(deck, song->CueDesc[slot]);
  // Set only after the jump succeeded, so Cue returns to this point.
  decks[deck].DeckCueIndex = static_cast<int16_t>(cue);
  decks[deck].DeckCuePos = cueTime;
  // Listeners such as the desktop's seek forwarding learn the new position here.
  emit decks[deck].seeked(cueTime);
  return true;
}

bool HotCues::SetPad(int deck, int pad) {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (!player || !song) {
    return false;
  }
  // On the beat with Quantize, when the deck has a grid.
  double at = player->Position();
  const BeatGrid& grid = decks_[deck].DeckGrid();
  if (controls_.Quantized() && grid.Valid()) {
    // With Quantize on and a valid grid the pad snaps to the nearest beat.
    at = grid.NearestBeat(at);
  }
  // A time at or before 0 (e.g. a beat snapped to 0) is stored as 0.001, since 0 would read as an
  // empty pad.
  song->CueTime[static_cast<size_t>(pad - 1)] = std::max(kEarliestCueSeconds, at);
  Changed(deck);
  return true;
}

bool HotCues::ClearPad(int deck, int pad) {
  SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (!song) {
    return false;
  }
  song->CueTime[static_cast<size_t>(pad - 1)] = 0;
  song->CueDesc[static_cast<size_t>(pad - 1)].clear();
  Changed(deck);
  return true;
}

void HotCues::Changed(int deck) {
  const int songIndex = decks_[deck].DeckSong;
  if (const SongRecord* song = songs_.Find(songIndex)) {
    (void)library_.SaveSongData(*song);  // a failed save is told through the save notices
  }
  SongChanged(songIndex);
}

void HotCues::SongChanged(int songIndex) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Song index 0 matches no deck.
    if (songIndex != 0 && decks_[deck].DeckSong == songIndex) {
      display_.DrawMarks(deck);
      KeepCuesReady(deck);
      emit padsChanged(deck);
    }
  }
}

void HotCues::KeepCuesReady(int deck) {
  const SongRecord* song = SongOf(deck);
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!song || !player) {
    return;
  }
  std::vector<double> places;
  // Every set cue point is passed, plus the loop's in point when the loop has one.
  for (const double cueTime : song->CueTime) {
    if (cueTime > 0) {
      places.push_back(cueTime);
    }
  }
  if (decks_[deck].Loop().HasIn()) {
    places.push_back(decks_[deck].Loop().inSeconds);
  }
  player->KeepReadyAt(places);
}
