#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The track list beside a recording: each song heard in the room while recording, with its
// performer, title and start in the recording, and each stretch of sound the recording lost.
// Written as a cue sheet (FILE, TRACK, PERFORMER, TITLE, INDEX 01 mm:ss:ff with 75 frames a
// second; lost sound as REM lines), so the recording can be split or published with its list.
//
// What cue sheet readers take: the file's type is WAVE whatever its encoding, as players and
// splitters expect; at most 99 tracks, so a song after the 99th is a REM SONG line (number,
// start, performer, title) that readers pass over; texts of at most 80 characters, with no line
// breaks, control characters, double quotes or backslashes, which no reader escapes alike; and
// each track starts at least one cue frame after the one before it.
class CueSheet {
public:
  static constexpr int kMaxTracks = 99;
  static constexpr int kMaxTextCharacters = 80;

  CueSheet(QString title, QString audioFileName, int sampleRate);

  void AddSong(const QString& performer, const QString& title, std::uint64_t atFrame);
  void AddGap(std::uint64_t atFrame, std::uint64_t frames);
  int SongCount() const { return static_cast<int>(songs_.size()); }

  // UTF-8 with CR LF line ends.
  QByteArray Text() const;
  // A time in the recording as a cue sheet writes it: minutes (any number), seconds and
  // seventy-fifths, "mm:ss:ff".
  static QString CueTime(std::uint64_t frames, int sampleRate);
  // A text as a cue sheet line holds it, without its quotes.
  static QString FieldText(const QString& text);

private:
  struct Song {
    QString performer;
    QString title;
    std::uint64_t atFrame;
  };
  struct Gap {
    std::uint64_t atFrame;
    std::uint64_t frames;
  };

  QString title_;
  QString audioFileName_;
  int sampleRate_;
  std::vector<Song> songs_;
  std::vector<Gap> gaps_;
};
