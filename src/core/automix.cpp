#include "core/automix.h"

#include "core/decktransport.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"
#include "platform/serverplayer.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

Automix::Automix(DeckState& decks, const SongTable& songs, const PlaylistModel& rows,
                 DeckTransport& transport, QObject* parent)
    : QObject(parent),
      decks_(decks),
      songs_(songs),
      rows_(rows),
      transport_(transport),
      random_([] { return QRandomGenerator::global()->generateDouble(); }) {}

void Automix::SetMode(PlayMode mode) {
  if (mode_ != mode) {
    mode_ = mode;
    emit playModeChanged(mode);
  }
}

void Automix::SetAutoFocus(bool pressed) {
  if (autoFocus_ != pressed) {
    autoFocus_ = pressed;
    emit autoFocusChanged(pressed);
  }
}

void Automix::ConnectPlayers() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    ServerPlayer* player = decks_.DeckPlayers[deck];
    if (!player) {
      continue;
    }
    connect(player, &ServerPlayer::OpenComplete, this, [this, deck] { OpenComplete(deck); });
    connect(player, &ServerPlayer::Error, this, [this, deck] { Error(deck); });
  }
}

void Automix::Tick() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (!TickDeck(deck)) {
      break;
    }
  }
  if (autoFocus_) {
    emit focusRequested();
  }
}

bool Automix::TickDeck(int deck) {
  const ServerPlayer* player = decks_.DeckPlayers[deck];
  if (!player) {
    return false;
  }
  const double position = player->Position();
  const double duration = decks_.DeckDuration[deck];
  if (duration == 0 || mode_ == PlayMode::Single) {
    return true;
  }
  const int other = 1 - deck;
  const int crossfade = decks_.LiveCrossfadeSeconds;
  const long secondsLeft = static_cast<long>(std::trunc(duration - position));
  // The window keeps its ten seconds and always ends above the start point.
  const int armLow = std::max(kArmLowSeconds, crossfade);
  const int armHigh = std::max(kArmHighSeconds, crossfade + kArmHighSeconds - kArmLowSeconds);
  const bool arms = decks_.NextArmed[deck] == 0 && secondsLeft > armLow && secondsLeft <= armHigh &&
                    position < duration && failedLoads_ < kMaxFailedLoads && !IsRunning(other);
  if (!arms) {
    if (decks_.NextArmed[deck] == 1 && secondsLeft <= crossfade) {
      decks_.NextArmed[deck] = 0;
      StartDeck(other);
    }
    return true;
  }
  const int next = PickNextSong(deck);
  if (next == 0) {
    // Nothing after the last row: the song plays out and automix waits.
    return true;
  }
  decks_.NextArmed[deck] = 1;
  loadingSong_[other] = next;
  transport_.LoadSong(RowKey(next), other, DeckLoad::SongAndFile);
  return true;
}

bool Automix::IsRunning(int deck) const {
  const ServerPlayer* player = decks_.DeckPlayers[deck];
  return player && player->State() == ServerPlayer::Running;
}

void Automix::StartDeck(int deck) {
  // Play on a running deck would pause it, and on a deck without an open song would load the
  // selected row instead.
  if (decks_.DeckPlayers[deck] && decks_.DeckOpen[deck] && !IsRunning(deck)) {
    transport_.PlayButton(deck);
  }
}

int Automix::ContinueAfterRow(int deck) const {
  const int song = failedSong_[deck] != 0 ? failedSong_[deck] : decks_.DeckSong[deck];
  return rows_.RowOfKey(RowKey(song));
}

int Automix::PickNextSong(int deck) {
  const int rowCount = rows_.RowCount();
  const int shuffle = mode_ == PlayMode::Shuffle ? 1 : 0;
  const int proceed = mode_ == PlayMode::Continue ? 1 : 0;
  const SongRecord* current = songs_.Find(decks_.DeckSong[deck]);
  const QString currentArtist = current ? current->Artist : QString();
  const int afterRow = ContinueAfterRow(deck);

  int candidate = 0;
  bool taken = false;
  for (int attempt = 0; attempt < rowCount && !taken; ++attempt) {
    const int randomRow = std::min(rowCount - 1, static_cast<int>(rowCount * random_()));
    const int row = randomRow * shuffle + (afterRow + 1) * proceed;
    if (row >= 0 && row < rowCount) {
      candidate = rows_.RowAt(row).songIndex;
    }
    const SongRecord* song = songs_.Find(candidate);
    taken = song && song->Artist != currentArtist && !Played(candidate);
  }
  if (candidate == 0) {
    return 0;
  }
  if (!taken) {
    // Every try met the same artist or a played song: the history starts again.
    lvPlayed_.clear();
  }
  lvPlayed_.insert(candidate);
  return candidate;
}

void Automix::OpenComplete(int deck) {
  failedLoads_ = 0;
  failedSong_[deck] = 0;
  if (loadingSong_[deck] != 0) {
    loadingSong_[deck] = 0;
    failedSong_[1 - deck] = 0;
  }
}

void Automix::Error(int deck) {
  if (loadingSong_[deck] == 0) {
    return;
  }
  // The ending deck picks again on its next tick, past the song that failed.
  const int ending = 1 - deck;
  failedSong_[ending] = loadingSong_[deck];
  loadingSong_[deck] = 0;
  decks_.NextArmed[ending] = 0;
  ++failedLoads_;
}
