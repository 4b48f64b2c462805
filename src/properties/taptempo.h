#pragma once

#include "properties/songcontext.h"

#include <QString>

#include <array>

class TimeOfDay;

// The tap-tempo meter's arithmetic (frmBPM): a tempo measured from taps in time with the music,
// smoothed over the last taps, or typed in.
//
// Each tap's instant tempo is 60 / (seconds since the previous tap); the current tempo becomes
// the mean of it and the three history slots (slot 2 is the current tempo), and the history
// shifts by one. The first tap after opening measures from midnight and adds almost nothing;
// the song's stored tempo still weighs in through the history. A tap whose interval is zero or
// negative (two taps in one clock instant, or a pair across midnight) is ignored, and the next
// tap measures from it. The display
// tick, every kDisplayTickMs, shows the tempo (halved with "Mesure ½ Beat") and fills the
// safety bar, which counts the seconds of tapping.
class TapTempo {
public:
  static constexpr int kDisplayTickMs = 500;
  // "Avg" becomes usable once more taps than this were made.
  static constexpr int kAverageAfterTaps = 60;
  static constexpr double kSafetyFull = 60;

  // clock: the time of day the taps are measured with. storedBpm: the song's tempo now.
  TapTempo(const TimeOfDay& clock, double storedBpm);

  void Tap();
  // "Avg": the mean of the tempos after every tap since opening or Reset.
  void UseAverage();
  void Reset();
  // "Mesure ½ Beat": shows half the tapped tempo; every click also resets the measurement.
  void SetHalfBeat(bool on);
  // Numeric entry: the box's number is the tempo (taps are refused meanwhile).
  void SetNumericEntry(bool on);
  void SetTypedText(const QString& text) { typedText_ = text; }
  // "×2" and "÷2": the tempo (typed or tapped, and what later taps are smoothed with) times
  // factor, shown at once: a tempo measured at half or double the beat is put right.
  void ScaleTempo(double factor);
  void DisplayTick();

  // The tempo Apply stores: the current tempo, or the typed number with numeric entry on.
  double TempoToApply() const;
  double CurrentTempo() const { return history_[2]; }
  int BeatCount() const { return beatCount_; }
  bool HalfBeat() const { return halfBeat_; }
  bool NumericEntry() const { return numericEntry_; }
  bool AverageEnabled() const { return beatCount_ > kAverageAfterTaps; }
  bool SafetyEnabled() const { return safetyEnabled_; }
  double SafetyValue() const { return safetyValue_; }
  // lblBeat and txtBPM as the last display tick left them ("000.00"; the box keeps what was
  // typed while numeric entry is on), and lblAvgError as the last tap left it.
  const QString& BeatText() const { return beatText_; }
  const QString& BoxText() const { return boxText_; }
  const QString& ErrorText() const { return errorText_; }

  // "000.00": at least three digits before the point, two after (85.5 gives "085.50").
  static QString TempoText(double bpm);

private:
  // Steps 1 to 3 of the display tick: the tempo into the label and the box.
  void ShowTempo();

  const TimeOfDay& clock_;
  std::array<double, 3> history_{};
  double lastBeatTime_ = 0;
  int beatCount_ = 0;
  double bpmSum_ = 0;
  bool halfBeat_ = false;
  bool numericEntry_ = false;
  bool safetyEnabled_ = false;
  double safetyValue_ = 0;
  QString typedText_;
  QString beatText_;
  QString boxText_;
  QString errorText_;
};

// Where the tempo meter was opened: a deck's tempo picture, or the properties dialog's "|".
enum class TempoOrigin { Deck, Properties };

// Apply: the song's tempo is stored in its record at once and shown in its playlist row
// ("##0.00"); opened from a deck, the decks holding the song show it too. A song without a row
// still takes the tempo; an index that names no song changes nothing.
void ApplyTempo(const SongContext& context, int songIndex, double bpm, TempoOrigin origin);
