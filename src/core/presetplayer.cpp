/*
 * Plays the preset samples on the decks' preset player in two stages. FirePreset hands the player
 * the stored file and the loop option and records the preset. OpenComplete then sets the sample's
 * volume from the decks and runs it once the file is open. ConnectPlayer must run after the
 * players exist, or OpenComplete is never called.
 */
#include "core/presetplayer.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "platform/serverplayer.h"

#include <cmath>
#include <vector>

PresetPlayer::PresetPlayer(Decks& decks, const PreferencesStore& store, QObject* parent)
    : QObject(parent), decks_(decks), store_(store) {}

void PresetPlayer::ConnectPlayer() {
  if (decks_.PresetPlayer) {
    connect(decks_.PresetPlayer, &ServerPlayer::OpenComplete, this, &PresetPlayer::OpenComplete);
  }
}

void PresetPlayer::FirePreset(int index, bool withShift) {
  ServerPlayer* player = decks_.PresetPlayer;
  if (!player || index < 1 || index > kPresetCount) {
    return;
  }
  if (index == decks_.LastPreset && player->State() == ServerPlayer::Running) {
    player->Stop();
    return;
  }
  // An unset preset hands the player an empty name, which opens nothing.
  if (!player->SetFileName(store_.Read(prefs::Preset[index - 1])) ||
      !player->SetPresetOption(withShift)) {
    return;
  }
  // LastPreset changes only after both calls succeed, so a failed fire leaves the earlier preset
  // as the one its key stops.
  decks_.LastPreset = static_cast<int16_t>(index);
}

std::optional<int> PresetPlayer::PresetVolume() const {
  std::vector<int> running;
  std::vector<int> all;
  for (int deck = 0; deck < kDeckCount; ++deck) {
    const ServerPlayer* player = decks_[deck].DeckPlayer;
    if (!player) {
      continue;
    }
    all.push_back(player->Volume());
    if (player->State() == ServerPlayer::Running) {
      running.push_back(player->Volume());
    }
  }
  // One running deck gives its own volume; with any other number running, every readable deck is
  // averaged. For example, 300 and 301 give 300.5, which rounds to 300.
  const std::vector<int>& heard = running.size() == 1 ? running : all;
  if (heard.empty()) {
    return std::nullopt;
  }
  double sum = 0;
  for (int volume : heard) {
    sum += volume;
  }
  // Halves go to the even neighbour, as the default rounding does.
  return static_cast<int>(std::nearbyint(sum / static_cast<double>(heard.size())));
}

void PresetPlayer::OpenComplete() {
  ServerPlayer* player = decks_.PresetPlayer;
  if (!player) {
    return;
  }
  if (const std::optional<int> volume = PresetVolume()) {
    if (!player->SetVolume(*volume)) {
      return;
    }
  }
  player->Run();
}
