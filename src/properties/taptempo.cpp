/*
 * Implements the tap-tempo meter and the Apply step. Tap updates the three-slot history, the tap
 * count, the running sum and the error text. DisplayTick turns slot 2 into the label and box texts
 * and fills the safety value. With numeric entry on, the typed text replaces the history as the
 * tempo's source. ApplyTempo writes a chosen tempo into the record and the playlist row, and, when
 * opened from a deck, into the decks.
 */
#include "properties/taptempo.h"

#include "library/songlibrary.h"
#include "library/songtable.h"
#include "library/textconversion.h"
#include "platform/timeofday.h"
#include "properties/songfields.h"

#include <algorithm>
#include <cmath>

TapTempo::TapTempo(const TimeOfDay& clock, double storedBpm) : clock_(clock) {
  // Seeding the current slot with the stored tempo makes the first taps average with it instead of
  // with zeros.
  history_[2] = storedBpm;
  beatText_ = boxText_ = TempoText(0);
  errorText_ = QStringLiteral("Average Error: 0%");
}

void TapTempo::Tap() {
  if (numericEntry_) {
    return;
  }
  const double now = clock_.SecondsSinceMidnight();
  const double interval = now - lastBeatTime_;
  // The negated test also catches a NaN interval.
  if (!(interval > 0)) {
    // Nothing to measure; after midnight the next tap measures from this one.
    lastBeatTime_ = now;
    return;
  }
  safetyEnabled_ = true;
  const double instant = 60 / interval;
  history_[2] = (instant + history_[1] + history_[0] + history_[2]) / 4;
  // This compares the previous smoothed tempo with the new one. For example, previous 120 and new
  // 125 give trunc(96) = 96, so the text reads "Average Error: 4%". A zero new tempo gives kept 0
  // and the text reads 100%.
  const double kept = history_[2] != 0 ? std::trunc(history_[1] / history_[2] * 100) : 0;
  errorText_ =
      QStringLiteral("Average Error: %1%").arg(std::abs(100 - static_cast<long long>(kept)));
  lastBeatTime_ = now;
  ++beatCount_;
  // The shift comes after the error is computed, because the error needs the previous value in
  // slot 1.
  history_[0] = history_[1];
  history_[1] = history_[2];
  bpmSum_ += history_[2];
}

void TapTempo::UseAverage() {
  if (beatCount_ > 0) {
    history_[2] = bpmSum_ / beatCount_;
  }
}

void TapTempo::Reset() {
  bpmSum_ = 0;
  beatCount_ = 0;
  safetyEnabled_ = false;
  safetyValue_ = 0;
  // Clearing the history drops the stored tempo's weight as well. lastBeatTime_ is kept, so the
  // next tap still measures from the last one.
  history_ = {};
}

void TapTempo::SetHalfBeat(bool on) {
  halfBeat_ = on;
  Reset();
}

void TapTempo::SetNumericEntry(bool on) { numericEntry_ = on; }

void TapTempo::ScaleTempo(double factor) {
  if (numericEntry_) {
    // With numeric entry on, the typed number is scaled instead of the history. For example, "60"
    // times 2 becomes "120.00" in both the typed text and the box.
    typedText_ = boxText_ = TempoText(LeadingNumber(typedText_) * factor);
  } else {
    for (double& slot : history_) {
      slot *= factor;
    }
    bpmSum_ *= factor;
  }
  ShowTempo();
}

void TapTempo::DisplayTick() {
  ShowTempo();
  if (safetyEnabled_) {
    safetyValue_ = std::min(safetyValue_ + 0.5, kSafetyFull);
  }
}

void TapTempo::ShowTempo() {
  // The half is taken before the numeric branch, so a typed tempo is never halved. The typed
  // number is also written into slot 2, so turning numeric entry off keeps it as the current
  // tempo.
  double shown = halfBeat_ ? history_[2] / 2 : history_[2];
  if (numericEntry_) {
    history_[2] = LeadingNumber(typedText_);
    shown = history_[2];
  } else {
    boxText_ = TempoText(shown);
  }
  beatText_ = TempoText(shown);
}

double TapTempo::TempoToApply() const {
  return numericEntry_ ? LeadingNumber(typedText_) : history_[2];
}

QString TapTempo::TempoText(double bpm) {
  return QStringLiteral("%1").arg(std::isfinite(bpm) ? bpm : 0.0, 6, 'f', 2, QLatin1Char('0'));
}

void ApplyTempo(const SongContext& context, int songIndex, double bpm, TempoOrigin origin) {
  SongRecord* song = context.songs.Find(songIndex);
  if (!song) {
    return;
  }
  song->BPM = BpmValue(bpm);
  PlaylistModel& playlist = context.library.Playlist();
  const int row = playlist.RowOfKey(RowKey(songIndex));
  if (row >= 0) {
    auto texts = playlist.RowAt(row).texts;
    texts[PlaylistModel::ColBPM] = BpmText(bpm);
    playlist.SetRowTexts(row, texts);
  }
  // From the properties dialog, only the record and the row are updated here.
  if (origin == TempoOrigin::Deck && context.refreshSongOnDecks) {
    context.refreshSongOnDecks(songIndex);
  }
}
