#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Everything Korvel knows about one song. A fresh record has every text empty and every
// number 0.
struct SongRecord {
  static constexpr int kCuePoints = 10;

  QString Title;
  QString Artist;
  QString Album;
  int16_t Year = 0;  // 0: not set
  QString Genre;
  QString Comments;  // may hold line breaks
  float BPM = 0;     // beats per minute; 0: not set
  // The tempo the background analysis found; never saved on its own: the user keeps it by
  // saving it as BPM. 0 until found.
  float DetectedBPM = 0;
  // Also found by the analysis and never saved: the integrated loudness (LUFS) and the true
  // peak (dBTP), when LoudnessKnown.
  bool LoudnessKnown = false;
  float LoudnessLufs = 0;
  float TruePeakDbtp = 0;
  QString FilePath;    // the media file, as given (Linux paths are case-sensitive)
  QString Folder;      // the file's parent folder with a trailing "/"
  int32_t Volume = 0;  // the song's own volume, -6000 (quietest) to 0 (full)
  // Cue points numbered 1 to 10 live at [0] to [9]; a time of 0 marks an empty slot.
  std::array<double, kCuePoints> CueTime{};
  std::array<QString, kCuePoints> CueDesc;
  double PunchIn = 0;   // seconds; 0 is the start
  double PunchOut = 0;  // seconds; 0 is none

  // The tempo the decks and tempo match go by: the song's own, else the detected one.
  float TempoInUse() const { return BPM != 0 ? BPM : DetectedBPM; }
  bool TempoIsDetected() const { return BPM == 0 && DetectedBPM > 0; }

  // The punch points that mean something in a song lasting `durationSeconds`: inside it, past
  // its start; 0 otherwise.
  double PunchInWithin(double durationSeconds) const {
    return PunchIn > 0 && PunchIn < durationSeconds ? PunchIn : 0;
  }
  double PunchOutWithin(double durationSeconds) const {
    return PunchOut > 0 && PunchOut < durationSeconds ? PunchOut : 0;
  }
};
