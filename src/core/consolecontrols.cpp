#include "core/consolecontrols.h"

#include <algorithm>

namespace {

// Stores the value; true when it differs from what was there, so the view needs telling.
template <typename T>
bool ChangeTo(T& slot, const T& value) {
  if (slot == value) {
    return false;
  }
  slot = value;
  return true;
}

}  // namespace

ConsoleControls::ConsoleControls(QObject* parent) : QObject(parent) {}

std::optional<SettingError> ConsoleControls::TrySetVolumePosition(int deck, int position) {
  if (position < kVolumeMin || position > kVolumeMax) {
    return kInvalidPropertyValue;
  }
  if (ChangeTo(volume_[deck], position)) {
    emit volumePositionChanged(deck, position);
    ShowVolumeLevel(deck);
  }
  return std::nullopt;
}

void ConsoleControls::ShowVolumeLevel(int deck) {
  constexpr int kPositionPerLine = (kVolumeMax - kVolumeMin) / kLevelLines;
  const int lit = std::min(volume_[deck] / kPositionPerLine + 1, kLevelLines);
  if (ChangeTo(litLines_[deck], lit)) {
    emit levelLinesChanged(deck, lit);
  }
}

void ConsoleControls::SetVolumeLocked(bool pressed) {
  if (ChangeTo(volLock_, pressed)) {
    emit volumeLockChanged(pressed);
  }
}

void ConsoleControls::SetKeyLocked(int deck, bool on) {
  if (ChangeTo(keyLock_[deck], on)) {
    emit keyLockChanged(deck, on);
  }
}

std::optional<SettingError> ConsoleControls::TrySetTimeMode(int deck, int mode) {
  if (mode < 0 || mode > 2) {
    return kInvalidPropertyValue;
  }
  if (ChangeTo(timeMode_[deck], mode)) {
    emit timeModeChanged(deck, mode);
  }
  return std::nullopt;
}

std::optional<SettingError> ConsoleControls::TrySetFaderIntervalMs(int deck, int intervalMs) {
  // A timer takes any non-negative interval; the faders run a stored 0 at 1 ms.
  if (intervalMs < 0) {
    return kInvalidPropertyValue;
  }
  if (ChangeTo(faderInterval_[deck], intervalMs)) {
    emit faderIntervalChanged(deck, intervalMs);
  }
  return std::nullopt;
}

void ConsoleControls::SetTransportPicture(int deck, TransportImage image, int resourceNumber) {
  if (ChangeTo(pictures_[deck][image], resourceNumber)) {
    emit transportPictureChanged(deck, image, resourceNumber);
  }
}

void ConsoleControls::SetSongLine(int deck, const QString& text) {
  song_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetArtistLine(int deck, const QString& text) {
  artist_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetThirdLine(int deck, const QString& text) {
  third_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetTransportLamps(int deck, bool cueLit, bool playLit) {
  if (cueLamp_[deck] != cueLit || playLamp_[deck] != playLit) {
    cueLamp_[deck] = cueLit;
    playLamp_[deck] = playLit;
    emit lampsChanged(deck);
  }
}

void ConsoleControls::SetMuteLamp(int deck, bool lit) {
  if (ChangeTo(muteLamp_[deck], lit)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetStatusWord(int deck, const QString& word) {
  if (ChangeTo(statusWord_[deck], word)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetWaveform(int deck, std::shared_ptr<const WaveformOverview> overview) {
  const bool same =
      overview && waveform_[deck] ? *overview == *waveform_[deck] : overview == waveform_[deck];
  if (!same) {
    waveform_[deck] = std::move(overview);
    emit waveformChanged(deck);
  }
}

void ConsoleControls::SetTempoText(int deck, const QString& text) {
  if (ChangeTo(tempo_[deck], text)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetTimeText(int deck, const QString& text) {
  if (ChangeTo(time_[deck], text)) {
    emit timeTextChanged(deck);
  }
}

void ConsoleControls::SetTimeBar(int deck, const TimeBarFill& fill) {
  if (ChangeTo(timeBar_[deck], fill)) {
    emit timeBarChanged(deck);
  }
}

void ConsoleControls::SetMarks(int deck, std::vector<StripMark> marks) {
  // The automix tick redraws the strips twice a second; the view repaints only what changed.
  if (ChangeTo(marks_[deck], marks)) {
    emit marksChanged(deck);
  }
}

void ConsoleControls::SetCaption(const QString& caption) {
  if (ChangeTo(caption_, caption)) {
    emit captionChanged(caption);
  }
}
