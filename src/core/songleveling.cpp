#include "core/songleveling.h"

#include "deck/decks.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <algorithm>

double LevelingGainDb(std::optional<double> targetLufs, std::optional<double> loudnessLufs) {
  if (!targetLufs || !loudnessLufs) {
    return 0;
  }
  return std::clamp(*targetLufs - *loudnessLufs, -kLevelingLimitDb, kLevelingLimitDb);
}

double PeakSafeGainDb(double gainDb, double truePeakDbtp) {
  if (gainDb <= 0) {
    return gainDb;
  }
  return std::clamp(kLevelingPeakCeilingDbtp - truePeakDbtp, 0.0, gainDb);
}

SongLeveling::SongLeveling(Decks& decks, const SongTable& songs, QObject* parent)
    : QObject(parent), decks_(decks), songs_(songs) {}

void SongLeveling::ConnectDecks() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const Deck& one = decks_[deck];
    for (auto event : {&Deck::loaded, &Deck::opened, &Deck::stopped}) {
      connect(&one, event, this, [this, deck] { Follow(deck, Transport::AtCue); });
    }
    connect(&one, &Deck::failed, this, [this, deck] { Follow(deck, Transport::AtCue); });
    connect(&one, &Deck::started, this, [this, deck] { Follow(deck, Transport::Playing); });
    connect(&one, &Deck::paused, this, [this, deck] { Follow(deck, Transport::Paused); });
    connect(&one, &Deck::ended, this, [this, deck] { FollowEnd(deck); });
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

void SongLeveling::Follow(int deck, Transport transport) {
  transport_[deck] = transport;
  LevelIfAllowed(deck);
}

void SongLeveling::FollowEnd(int deck) {
  const ServerPlayer* player = decks_[deck].DeckPlayer;
  const bool atFileEnd = player && player->State() != ServerPlayer::Running &&
                         player->Position() >= decks_[deck].DeckDuration;
  Follow(deck, atFileEnd ? Transport::AtCue : Transport::Paused);
}

double SongLeveling::WantedGainDb(int deck) const {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  if (!song || !song->LoudnessKnown) {
    return 0;
  }
  return PeakSafeGainDb(LevelingGainDb(target_, song->LoudnessLufs), song->TruePeakDbtp);
}

bool SongLeveling::MayLevel(int deck) const {
  return transport_[deck] == Transport::AtCue || !decks_[deck].Heard();
}

// A player already at the gain is left alone, so nothing is sent needlessly.
void SongLeveling::LevelIfAllowed(int deck) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player || !MayLevel(deck)) {
    return;
  }
  const double gainDb = WantedGainDb(deck);
  if (player->Leveling() != gainDb) {
    player->SetLeveling(gainDb);
  }
}
