/*
 * Keeps what the main window shows of the decks. Each setter stores its value in the deck's
 * display record or in a window-wide field and emits the matching signal. Most setters emit only
 * when the value differs, so views repaint just what changed, but the three text-line setters emit
 * every time. Pictures are compared by content, so an equal waveform from a new analysis is not
 * announced.
 */
#include "core/consolecontrols.h"

#include <algorithm>

namespace {

// Stores the value; true when it differs from what was there, so the view needs telling.
template <typename T>
bool ChangeTo(T& slot, const T& value) {
  // Needs T's operator==. TimeBarFill and StripMark define their own, and vectors of marks compare
  // element by element.
  if (slot == value) {
    return false;
  }
  slot = value;
  return true;
}

// Stores a song's picture; true when it shows something else than the one there (a new
// analysis of the same song draws the same picture and is not told).
template <typename T>
bool ChangePicture(std::shared_ptr<const T>& slot, std::shared_ptr<const T> picture) {
  // When both pictures are present their contents are compared; otherwise the pointers are
  // compared. Two nulls are no change, while a null against a picture is a change.
  if (picture && slot ? *picture == *slot : picture == slot) {
    return false;
  }
  slot = std::move(picture);
  return true;
}

}  // namespace

ConsoleControls::ConsoleControls(QObject* parent) : QObject(parent) {}

void ConsoleControls::ShowVolumeLevel(int deck, int position) {
  constexpr int kPositionPerLine = (kVolumeMax - kVolumeMin) / kLevelLines;
  // Example with a span of 600 per line, as the header states: position 0 lights 1 line and 1300
  // lights 3. From 5400 on all 10 are lit, and any higher position is capped at 10.
  const int lit = std::min(position / kPositionPerLine + 1, kLevelLines);
  if (ChangeTo(Shown(deck).litLines, lit)) {
    emit levelLinesChanged(deck, lit);
  }
}

void ConsoleControls::SetVolumeLocked(bool pressed) {
  if (ChangeTo(volLock_, pressed)) {
    emit volumeLockChanged(pressed);
  }
}

void ConsoleControls::SetQuantized(bool on) {
  if (ChangeTo(quantize_, on)) {
    emit quantizeChanged(on);
  }
}

void ConsoleControls::SetTransportPicture(int deck, TransportImage image, int resourceNumber) {
  // image indexes the three-slot pictures array, so it must be ImgCue, ImgPlay or ImgBack.
  if (ChangeTo(Shown(deck).pictures[image], resourceNumber)) {
    emit transportPictureChanged(deck, image, resourceNumber);
  }
}

void ConsoleControls::SetSongLine(int deck, const QString& text) {
  // Text lines are stored and announced without comparing, so the view rereads the deck's three
  // lines on every set.
  Shown(deck).song = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetArtistLine(int deck, const QString& text) {
  Shown(deck).artist = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetThirdLine(int deck, const QString& text) {
  Shown(deck).third = text;
  emit deckLinesChanged(deck);
}

void ConsoleControls::SetTransportLamps(int deck, bool cueLit, bool playLit) {
  // Both lamps share one signal, which is sent when either of them changes.
  if (Shown(deck).cueLamp != cueLit || Shown(deck).playLamp != playLit) {
    Shown(deck).cueLamp = cueLit;
    Shown(deck).playLamp = playLit;
    emit lampsChanged(deck);
  }
}

void ConsoleControls::SetMuteLamp(int deck, bool lit) {
  // The mute lamp, the status word and the tempo all announce through statusChanged.
  if (ChangeTo(Shown(deck).muteLamp, lit)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetStatusWord(int deck, const QString& word) {
  if (ChangeTo(Shown(deck).statusWord, word)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetWaveform(int deck, std::shared_ptr<const WaveformOverview> overview) {
  if (ChangePicture(Shown(deck).waveform, std::move(overview))) {
    emit waveformChanged(deck);
  }
}

void ConsoleControls::SetDetail(int deck, std::shared_ptr<const WaveformDetail> detail) {
  if (ChangePicture(Shown(deck).detail, std::move(detail))) {
    emit detailChanged(deck);
  }
}

void ConsoleControls::SetDetailShown(bool shown) {
  if (ChangeTo(detailShown_, shown)) {
    emit detailShownChanged(shown);
  }
}

void ConsoleControls::SetPlayPosition(int deck, double positionSeconds) {
  // Positions compare exactly, so every new Timer position is announced.
  if (ChangeTo(Shown(deck).positionSeconds, positionSeconds)) {
    emit playPositionChanged(deck);
  }
}

void ConsoleControls::SetTempoText(int deck, const QString& text) {
  if (ChangeTo(Shown(deck).tempo, text)) {
    emit statusChanged(deck);
  }
}

void ConsoleControls::SetTimeText(int deck, const QString& text) {
  if (ChangeTo(Shown(deck).time, text)) {
    emit timeTextChanged(deck);
  }
}

void ConsoleControls::SetTimeBar(int deck, const TimeBarFill& fill) {
  if (ChangeTo(Shown(deck).timeBar, fill)) {
    emit timeBarChanged(deck);
  }
}

void ConsoleControls::SetMarks(int deck, std::vector<StripMark> marks) {
  // The automix tick redraws the strips twice a second; the view repaints only what changed.
  if (ChangeTo(Shown(deck).marks, marks)) {
    emit marksChanged(deck);
  }
}

void ConsoleControls::SetCaption(const QString& caption) {
  if (ChangeTo(caption_, caption)) {
    emit captionChanged(caption);
  }
}
