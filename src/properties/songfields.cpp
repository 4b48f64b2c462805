/*
 * Converts between a song's record and the forms the properties dialog edits. TextsForSong and
 * PointsForSong build the opening texts and points from the record. StoreFields parses them back
 * into the record, turning the year, tempo and times into numbers only at that point. The tempo
 * helpers connect the two directions: BpmText gives the text the box opens with, and StoredBpm
 * compares the box against that same text to decide whether a detected tempo is kept.
 */
#include "properties/songfields.h"

#include "library/textconversion.h"
#include "properties/timetext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The artist is split off the title only for a song that has none: at the first " - ", or at
// the first hyphen of a title without one.
void SplitArtistFromTitle(SongTexts& texts) {
  if (!texts.artist.isEmpty()) {
    return;
  }
  // " - " is tried before the bare hyphen, so "A-B - Song" splits into "A-B" and "Song"; trying
  // "-" first would split it into "A" and "B - Song". Without " - ", "Band-Song" gives "Band" and
  // "Song".
  for (const QString& separator : {QStringLiteral(" - "), QStringLiteral("-")}) {
    const qsizetype at = texts.title.indexOf(separator);
    if (at >= 0) {
      texts.artist = texts.title.left(at);
      texts.title = texts.title.mid(at + separator.size());
      return;
    }
  }
}

}  // namespace

SongTexts TextsForSong(const SongRecord& song) {
  SongTexts texts{song.Title, song.Artist, song.Album, song.Genre,
                  song.Year != 0 ? QString::number(song.Year) : QString(),
                  // A detected tempo is offered; it becomes the song's own only when changed.
                  BpmText(song.TempoInUse()), song.Comments};
  SplitArtistFromTitle(texts);
  return texts;
}

SongPoints PointsForSong(const SongRecord& song) {
  SongPoints points;
  // This maps the record's volume onto the slider's 0 to 6000 scale. For example, Volume -1500
  // gives 4500 and Volume 0 gives 6000. StoreFields subtracts 6000 again.
  points.volumePosition = std::clamp(song.Volume + kVolumeSliderMax, 0, kVolumeSliderMax);
  points.punchIn = FormatTime(song.PunchIn);
  points.punchOut = FormatTime(song.PunchOut);
  for (int slot = 0; slot < SongRecord::kCuePoints; ++slot) {
    // Empty slots (a time of 0 or below) are dropped, so the list is packed. StoreFields refills
    // the slots from slot 0 in list order, so gaps between cue points close when the dialog is
    // saved.
    if (song.CueTime[slot] > 0) {
      points.cues.push_back({FormatTime(song.CueTime[slot]), song.CueDesc[slot]});
    }
  }
  return points;
}

QString LoudnessText(const SongRecord& song) {
  if (!song.LoudnessKnown) {
    return QStringLiteral("Loudness: not analysed yet");
  }
  return QStringLiteral("Loudness %1 LUFS, true peak %2 dBTP")
      .arg(static_cast<double>(song.LoudnessLufs), 0, 'f', 1)
      .arg(static_cast<double>(song.TruePeakDbtp), 0, 'f', 1);
}

QString BpmText(double bpm) { return QString::number(std::isfinite(bpm) ? bpm : 0.0, 'f', 2); }

int16_t YearFromText(const QString& text) {
  const double year = std::nearbyint(LeadingNumber(text));  // the default rounding: halves to even
  // Clamping while the value is still a double keeps the integer conversion in range. For example,
  // "99999" stores 32767.
  return static_cast<int16_t>(std::clamp(year, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

float BpmValue(double bpm) {
  // A NaN or infinite tempo also fails this test, so it is stored as 0.
  return std::abs(bpm) <= std::numeric_limits<float>::max() ? static_cast<float>(bpm) : 0.0f;
}

float BpmFromText(const QString& text) { return BpmValue(LeadingNumber(text)); }

float StoredBpm(const QString& bpmText, const SongRecord& song) {
  // The comparison uses the same BpmText of TempoInUse that TextsForSong showed. An untouched box
  // therefore returns song.BPM unchanged, and only a changed text becomes a tempo of the song's
  // own.
  if (song.TempoIsDetected() && bpmText == BpmText(song.TempoInUse())) {
    return song.BPM;
  }
  return BpmFromText(bpmText);
}

void StoreFields(const SongTexts& texts, const SongPoints& points, SongRecord& song) {
  song.Title = texts.title;
  song.Artist = texts.artist;
  song.Album = texts.album;
  song.Genre = texts.genre;
  song.Year = YearFromText(texts.year);
  song.BPM = StoredBpm(texts.bpm, song);
  song.Comments = texts.comments;
  song.Volume = points.volumePosition - kVolumeSliderMax;
  song.PunchIn = ParseTime(points.punchIn);
  song.PunchOut = ParseTime(points.punchOut);
  // Every slot is written, whatever the list's length. For example, three cues fill slots 0 to 2
  // and set the times of slots 3 to 9 to 0 with empty descriptions.
  for (int slot = 0; slot < SongRecord::kCuePoints; ++slot) {
    const bool listed = slot < static_cast<int>(points.cues.size());
    song.CueTime[slot] = listed ? ParseTime(points.cues[slot].time) : 0;
    song.CueDesc[slot] = listed ? points.cues[slot].description : QString();
  }
}
