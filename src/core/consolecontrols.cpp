#include "core/consolecontrols.h"

#include <algorithm>

ConsoleControls::ConsoleControls(QObject* parent) : QObject(parent) {}

std::optional<SettingError> ConsoleControls::setVolumePosition(int deck, int position) {
  if (position < kVolumeMin || position > kVolumeMax) {
    return kInvalidPropertyValue;
  }
  if (volume_[deck] != position) {
    volume_[deck] = position;
    emit volumePositionChanged(deck, position);
    ShowVolumeLevel(deck);
  }
  return std::nullopt;
}

void ConsoleControls::ShowVolumeLevel(int deck) {
  constexpr int kPositionPerLine = (kVolumeMax - kVolumeMin) / kLevelLines;
  const int lit = std::min(volume_[deck] / kPositionPerLine + 1, kLevelLines);
  if (litLines_[deck] != lit) {
    litLines_[deck] = lit;
    emit levelLinesChanged(deck, lit);
  }
}

void ConsoleControls::setVolumeLocked(bool pressed) {
  if (volLock_ != pressed) {
    volLock_ = pressed;
    emit volumeLockChanged(pressed);
  }
}

std::optional<SettingError> ConsoleControls::setTimeMode(int deck, int mode) {
  if (mode < 0 || mode > 2) {
    return kInvalidPropertyValue;
  }
  if (timeMode_[deck] != mode) {
    timeMode_[deck] = mode;
    emit timeModeChanged(deck, mode);
  }
  return std::nullopt;
}

std::optional<SettingError> ConsoleControls::setFaderIntervalMs(int deck, int intervalMs) {
  // A timer takes any non-negative interval; 0 would spin, so it runs at 1 ms at the least.
  if (intervalMs < 0) {
    return kInvalidPropertyValue;
  }
  if (faderInterval_[deck] != intervalMs) {
    faderInterval_[deck] = intervalMs;
    emit faderIntervalChanged(deck, intervalMs);
  }
  return std::nullopt;
}

void ConsoleControls::setTransportPicture(int deck, TransportImage image, int resourceNumber) {
  if (pictures_[deck][image] != resourceNumber) {
    pictures_[deck][image] = resourceNumber;
    emit transportPictureChanged(deck, image, resourceNumber);
  }
}

void ConsoleControls::setSongLine(int deck, const QString& text) {
  song_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::setArtistLine(int deck, const QString& text) {
  artist_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::setThirdLine(int deck, const QString& text) {
  third_[deck] = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::setTransportLamps(int deck, bool cueLit, bool playLit) {
  if (cueLamp_[deck] != cueLit || playLamp_[deck] != playLit) {
    cueLamp_[deck] = cueLit;
    playLamp_[deck] = playLit;
    emit lampsChanged(deck);
  }
}

void ConsoleControls::setMuteLamp(int deck, bool lit) {
  if (muteLamp_[deck] != lit) {
    muteLamp_[deck] = lit;
    emit statusChanged(deck);
  }
}

void ConsoleControls::setStatusWord(int deck, const QString& word) {
  if (statusWord_[deck] != word) {
    statusWord_[deck] = word;
    emit statusChanged(deck);
  }
}

void ConsoleControls::setTempoText(int deck, const QString& text) {
  if (tempo_[deck] != text) {
    tempo_[deck] = text;
    emit statusChanged(deck);
  }
}

void ConsoleControls::setTimeText(int deck, const QString& text) {
  if (time_[deck] != text) {
    time_[deck] = text;
    emit timeTextChanged(deck);
  }
}

void ConsoleControls::setTimeBar(int deck, const TimeBarFill& fill) {
  if (!(timeBar_[deck] == fill)) {
    timeBar_[deck] = fill;
    emit timeBarChanged(deck);
  }
}

void ConsoleControls::setMarks(int deck, std::vector<StripMark> marks) {
  // Every redraw clears the strip and paints it again, so the view repaints on each call.
  marks_[deck] = std::move(marks);
  emit marksChanged(deck);
}

void ConsoleControls::setCaption(const QString& caption) {
  if (caption_ != caption) {
    caption_ = caption;
    emit captionChanged(caption);
  }
}
