#pragma once

#include "library/fileaccess.h"
#include "library/songrecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>

// The song data file: what the user set for a song (texts, year, tempo, volume, punch and cue
// points, comments), kept between runs in one small file per song base name in the Data folder.
// Songs with the same base name share one file, whatever their folder or extension.
//
// Lines, each ended by CR LF:
//   1-4  Title, Artist, Album, Genre
//   5-9  Year, BPM, Volume, PunchIn, PunchOut as number lines (" 1999 ", "-3000 ", " .5 ")
//   then one line per cue point in use: time, the byte 0xFF, description ("12.5\xFFIntro")
//   then Comments, over as many lines as it has (an empty comment is one empty line)
class SongDataFile {
public:
  // The folder the data files live in; created by the first write when it is missing.
  explicit SongDataFile(QString folder) : folder_(std::move(folder)) {}

  const QString& Folder() const { return folder_; }
  QString PathFor(const QString& baseName) const;
  bool Exists(const QString& baseName) const;

  // The base names that have a data file, read from the folder in one listing: asking once is
  // far quicker than asking for each of thousands of songs added in a row.
  QSet<QString> ListBaseNames() const;

  // Fills a fresh record from the data file of the base name, as far as the file can be read.
  // False when the file could not be read at all; the record is then left fresh.
  bool Read(const QString& baseName, SongRecord& record) const;

  // Replaces the data file of the song's base name with the record's values, or leaves the old
  // file whole and says why.
  FileSaveResult Write(const SongRecord& record) const;

private:
  QString folder_;
};

// The base name a song's data file is named after: its file name without the last extension,
// lower-cased ("/Music/ABBA - SOS.MP3" gives "abba - sos"); empty for a file name without a dot.
QString SongBaseName(const QString& filePath);

// A record as the content of its data file. Line breaks in the one-line texts (title, artist,
// album, genre, cue descriptions) become spaces, so they can never shift the lines after them.
QByteArray FormatSongData(const SongRecord& record);

// Fills a fresh record from data file content, leniently: a missing line or an unreadable number
// leaves that field fresh. The lines after line 9 that hold a 0xFF byte are cue lines (beyond the
// tenth ignored); everything after them is the comment, its line breaks kept.
void ParseSongData(const QByteArray& content, SongRecord& record);
