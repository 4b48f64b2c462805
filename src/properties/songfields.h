#pragma once

#include "library/songrecord.h"

#include <QString>

#include <cstdint>
#include <vector>

// A song's fields as the properties dialog shows and edits them: texts as the boxes hold them,
// and points as time text (see timetext.h). Turning them into a record's values happens once,
// on OK, so nothing typed reaches the song before the user saves it.

// The boxes of the dialog, as typed.
struct SongTexts {
  QString title;
  QString artist;
  QString album;
  QString genre;
  QString year;  // empty for a song without a year
  QString bpm;   // "##0.00" when the dialog opens
  QString comments;
};

// A cue point as the cue list shows it: its time text and its description (may be empty).
struct CueEntry {
  QString time;
  QString description;
};

// The cue point editor's data: the song's volume on the slider's 0 to 6000 scale, the punch
// points and up to ten cue points in list order.
struct SongPoints {
  int volumePosition = 0;
  QString punchIn;
  QString punchOut;
  std::vector<CueEntry> cues;
};

inline constexpr int kVolumeSliderMax = 6000;

// The texts the dialog opens with. A song without an artist whose title holds " - " (or, lacking
// that, a hyphen) shows the part before it as the artist and the part after it as the title.
SongTexts TextsForSong(const SongRecord& song);
// The points the dialog opens with: the cue points with a time above 0, in slot order.
SongPoints PointsForSong(const SongRecord& song);

// "##0.00": at least one digit before the point, always two after (0 gives "0.00").
QString BpmText(double bpm);
// The analysis's loudness and true peak, for the dialog: "Loudness -9.2 LUFS, true peak
// -0.3 dBTP", or that it is not known yet.
QString LoudnessText(const SongRecord& song);
// The number at the start of the year box, halves to the even neighbour, held inside the
// record's range (-32768 to 32767); 0 when the box holds no number.
int16_t YearFromText(const QString& text);
// A tempo as the record's float; 0 when it does not fit one.
float BpmValue(double bpm);
// The number at the start of the BPM box as the record's float; 0 when there is none or it does
// not fit.
float BpmFromText(const QString& text);

// The song's own tempo after the BPM box holds `bpmText`: a detected tempo the box still offers
// as it was shown stays detected, the song keeping no tempo of its own; any other text is the
// song's tempo, as BpmFromText.
float StoredBpm(const QString& bpmText, const SongRecord& song);

// Stores the dialog's values into the record: texts, year, tempo (see StoredBpm), volume, punch
// points, and cue slots 1 to 10 from the list in its order (slots past the list emptied).
void StoreFields(const SongTexts& texts, const SongPoints& points, SongRecord& song);
