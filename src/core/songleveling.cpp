/*
 * Computes each deck's levelling gain from the target loudness and its song's measured loudness
 * and true peak. The gain reaches the deck's player only while the deck stands at its cue or is
 * not heard. ConnectDecks ties deck events to LevelIfAllowed, and SetTarget and Refresh apply the
 * gain again to both decks.
 */
#include "core/songleveling.h"

#include "deck/decks.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>

double LevelingGainDb(std::optional<double> targetLufs, std::optional<double> loudnessLufs) {
  if (!targetLufs || !loudnessLufs) {
    return 0;
  }
  // Target -14 and loudness -8 give -6 dB; loudness -30 would give 16 dB, held to 12.
  return std::clamp(*targetLufs - *loudnessLufs, -kLevelingLimitDb, kLevelingLimitDb);
}

double PeakSafeGainDb(double gainDb, double truePeakDbtp) {
  if (gainDb <= 0) {
    return gainDb;
  }
  // A lift of 6 dB on a true peak of -4 becomes -1 - (-4) = 3 dB; a peak of 0 gives -1, held to 0.
  return std::clamp(kLevelingPeakCeilingDbtp - truePeakDbtp, 0.0, gainDb);
}

SongLeveling::SongLeveling(Decks& decks, const SongTable& songs, QObject* parent)
    : QObject(parent), decks_(decks), songs_(songs) {}

void SongLeveling::ConnectDecks() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const Deck& one = decks_[deck];
    const auto level = [this, deck] { LevelIfAllowed(deck); };
    for (auto event : {&Deck::loaded, &Deck::opened, &Deck::stopped, &Deck::started, &Deck::paused,
                       &Deck::ended}) {
      connect(&one, event, this, level);
    }
    connect(&one, &Deck::failed, this, level);
    connect(&one, &Deck::heardChanged, this, [this, deck] { LevelIfAllowed(deck); });
  }
}

void SongLeveling::SetTarget(std::optional<double> targetLufs) {
  target_ = targetLufs;
  Refresh();
}

void SongLeveling::Refresh() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    LevelIfAllowed(deck);
  }
}

double SongLeveling::WantedGainDb(int deck) const {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  // A song of unknown loudness plays at 0 dB even with a target set.
  if (!song || !song->LoudnessKnown) {
    return 0;
  }
  return PeakSafeGainDb(LevelingGainDb(target_, song->LoudnessLufs), song->TruePeakDbtp);
}

bool SongLeveling::MayLevel(int deck) const {
  return decks_[deck].DeckStanding() == Deck::Standing::AtCue || !decks_[deck].Heard();
}

// A player already at the gain is left alone, so nothing is sent needlessly.
void SongLeveling::LevelIfAllowed(int deck) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player || !MayLevel(deck)) {
    return;
  }
  const double gainDb = WantedGainDb(deck);
  // The gains are compared exactly, so any difference in the computed gain is sent.
  if (player->Leveling() != gainDb) {
    player->SetLeveling(gainDb);
  }
}
