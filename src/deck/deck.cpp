#include "deck/deck.h"

Deck::Deck(int deck, QObject* parent)
    : QObject(parent), deck_(deck), timeMode_(deck == kDeckA ? 2 : 0) {}

std::optional<SettingError> Deck::TrySetVolumePosition(int position) {
  if (position < kVolumeMin || position > kVolumeMax) {
    return kInvalidPropertyValue;
  }
  if (position != volumePosition_) {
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
