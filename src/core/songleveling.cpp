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

SongLeveling::SongLeveling(Decks& decks, const SongTable& songs, QObject* parent)
    : QObject(parent), decks_(decks), songs_(songs) {}

void SongLeveling::ConnectDecks() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const Deck& one = decks_[deck];
    const auto level = [this, deck] { LevelIfStanding(deck); };
    for (auto event : {&Deck::loaded, &Deck::opened, &Deck::paused, &Deck::stopped, &Deck::ended}) {
      connect(&one, event, this, level);
    }
  }
}

void SongLeveling::SetTarget(std::optional<double> targetLufs) {
  target_ = targetLufs;
  Refresh();
}

void SongLeveling::Refresh() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    LevelIfStanding(deck);
  }
}

double SongLeveling::WantedGainDb(int deck) const {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const bool known = song && song->LoudnessKnown;
  return LevelingGainDb(target_, known ? std::optional<double>(song->LoudnessLufs) : std::nullopt);
}

// A player already at the gain is left alone, so nothing is sent on every Timer.
void SongLeveling::LevelIfStanding(int deck) {
  ServerPlayer* player = decks_[deck].DeckPlayer;
  if (!player || player->State() == ServerPlayer::Running) {
    return;
  }
  const double gainDb = WantedGainDb(deck);
  if (player->Leveling() != gainDb) {
    player->SetLeveling(gainDb);
  }
}
