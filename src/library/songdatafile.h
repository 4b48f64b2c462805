#pragma once

#include "library/fileaccess.h"
#include "library/songrecord.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// The song data file: what the user set for a song (texts, year, tempo, volume, punch and cue
// points, comments), kept between runs in one small file per song in the Data folder. A song's
// own file is named after its base name and a short hash of its whole path
// ("01 - intro.3fa2b1c0.dat"), so songs of one name in different folders never share it. Files
// named after the base name alone ("01 - intro.dat") were shared by every song of that name;
// such a file is still read by a song without a file of its own, and never written again.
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
  // A data file's path from its name without ".dat" (see OwnSongDataName, SharedSongDataName).
  QString PathFor(const QString& name) const;
  bool Exists(const QString& name) const;

  // The names (without ".dat") of the data files there are, read from the folder in one
  // listing: asking once is far quicker than asking for each of thousands of songs added in a row.
  QSet<QString> ListNames() const;

  // The name of the data file the song at filePath reads: its own, or lacking that the shared
  // one; nothing when it has neither. listed: the names from ListNames, or null to ask the folder.
  // (The shared name of a file without a base name, ".mp3", is empty.)
  std::optional<QString> StoredName(const QString& filePath,
                                    const QSet<QString>* listed = nullptr) const;

  // Fills a fresh record from the named data file, as far as the file can be read. False when
  // the file could not be read at all; the record is then left fresh.
  bool Read(const QString& name, SongRecord& record) const;

  // Replaces the song's own data file with the record's values, or leaves the old file whole and
  // says why. No other song's file is touched.
  FileSaveResult Write(const SongRecord& record) const;

private:
  QString folder_;
};

// The base name a song's data files are named after: its file name without the last extension,
// lower-cased ("/Music/ABBA - SOS.MP3" gives "abba - sos"); empty for a file name without a dot.
// A byte of a name that is not UTF-8 becomes "?".
QString SongBaseName(const QString& filePath);
// The name of the song's own data file: the base name, a dot and eight hex digits of a hash of
// the path's bytes (its bytes as the file system has them, valid UTF-8 or not).
QString OwnSongDataName(const QString& filePath);
// The name of the data file that songs of one base name shared: the base name itself.
QString SharedSongDataName(const QString& filePath);

// A record as the content of its data file. Line breaks in the one-line texts (title, artist,
// album, genre, cue descriptions) become spaces, so they can never shift the lines after them.
QByteArray FormatSongData(const SongRecord& record);

// Fills a fresh record from data file content, leniently: a missing line or an unreadable number
// leaves that field fresh. The lines after line 9 that hold a 0xFF byte are cue lines (beyond the
// tenth ignored); everything after them is the comment, its line breaks kept.
void ParseSongData(const QByteArray& content, SongRecord& record);
