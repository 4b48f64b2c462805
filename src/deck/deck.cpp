/*
 * Keeps one deck's settable parameters and where its transport stands. Each setter does nothing
 * when given the value the deck already has, so a change signal fires only on a real change. The
 * TrySet setters refuse an out-of-range value with kInvalidPropertyValue and change nothing.
 * Volume and mute take Heard() before they change and compare it afterwards, so heardChanged fires
 * only when the deck turns audible or silent. The constructor connects the deck's own events to
 * standing_ first, so standing_ is already updated when slots connected later run.
 */
#include "deck/deck.h"

#include "platform/serverplayer.h"

Deck::Deck(int deck, QObject* parent)
    : QObject(parent), deck_(deck), timeMode_(deck == kDeckA ? 2 : 0) {
  FollowStanding();
}

void Deck::FollowStanding() {
  const auto atCue = [this] { standing_ = Standing::AtCue; };
  for (auto event : {&Deck::loaded, &Deck::opened, &Deck::stopped}) {
    connect(this, event, this, atCue);
  }
  connect(this, &Deck::failed, this, atCue);
  connect(this, &Deck::started, this, [this] { standing_ = Standing::Playing; });
  connect(this, &Deck::paused, this, [this] { standing_ = Standing::Paused; });
  // At the end of its file the next Play starts the song over; at its punch-out it stands
  // paused there.
  connect(this, &Deck::ended, this, [this] {
    // A stop with the player no longer running and at or past the file's length counts as the
    // file's end. For example, with duration 180 and position 180.0 the deck stands AtCue. A
    // punch-out stop, a still-running player or no player leaves it Paused.
    const bool atFileEnd = DeckPlayer && DeckPlayer->State() != ServerPlayer::Running &&
                           DeckPlayer->Position() >= DeckDuration;
    standing_ = atFileEnd ? Standing::AtCue : Standing::Paused;
  });
}

std::optional<SettingError> Deck::TrySetVolumePosition(int position) {
  if (position < kVolumeMin || position > kVolumeMax) {
    return kInvalidPropertyValue;
  }
  if (position != volumePosition_) {
    // Heard is taken before the change. For example, unmuted at 0 moved to 3000 goes from silent
    // to heard and emits heardChanged(true), while 3000 to 4000 emits nothing.
    const bool heard = Heard();
    volumePosition_ = position;
    emit volumePositionChanged(position);
    TellHeard(heard);
  }
  return std::nullopt;
}

std::optional<SettingError> Deck::TrySetTimeMode(int mode) {
  if (mode < 0 || mode > 2) {
    return kInvalidPropertyValue;
  }
  if (mode != timeMode_) {
    timeMode_ = mode;
    emit timeModeChanged(mode);
  }
  return std::nullopt;
}

void Deck::SetKeyLocked(bool on) {
  if (on != keyLocked_) {
    keyLocked_ = on;
    emit keyLockChanged(on);
  }
}

void Deck::SetMuted(bool on) {
  if (on != muted_) {
    const bool heard = Heard();
    muted_ = on;
    emit muteChanged(on);
    TellHeard(heard);
  }
}

void Deck::TellHeard(bool heardBefore) {
  if (Heard() != heardBefore) {
    emit heardChanged(Heard());
  }
}

void Deck::SetCued(bool on) {
  if (on != cued_) {
    cued_ = on;
    emit cueChanged(on);
  }
}

std::optional<SettingError> Deck::TrySetFaderIntervalMs(int intervalMs) {
  // A timer takes any non-negative interval; the faders run a stored 0 at 1 ms.
  if (intervalMs < 0) {
    return kInvalidPropertyValue;
  }
  if (intervalMs != faderIntervalMs_) {
    faderIntervalMs_ = intervalMs;
    emit faderIntervalChanged(intervalMs);
  }
  return std::nullopt;
}

void Deck::SetSynced(bool on) {
  if (synced_ != on) {
    synced_ = on;
    emit syncChanged(on);
  }
}

void Deck::SetGrid(const BeatGrid& grid) {
  if (grid == grid_) {
    return;
  }
  grid_ = grid;
  emit gridChanged();
}

void Deck::SetLoop(const DeckLoop& loop) {
  if (loop == loop_) {
    return;
  }
  loop_ = loop;
  emit loopChanged();
}
