#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The track list beside a recording: each song started on a deck while recording, with its
// performer, title and start in the recording, and each stretch of sound the recording lost.
// Written as a cue sheet (FILE, TRACK, PERFORMER, TITLE, INDEX 01 mm:ss:ff with 75 frames a
// second; lost sound as REM lines), so the recording can be split or published with its list.
class CueSheet {
public:
  CueSheet(QString title, QString audioFileName, QString fileType, int sampleRate);

  void AddSong(const QString& performer, const QString& title, std::uint64_t atFrame);
  void AddGap(std::uint64_t atFrame, std::uint64_t frames);
  int SongCount() const { return static_cast<int>(songs_.size()); }

  // UTF-8 with CR LF line ends.
  QByteArray Text() const;
  // A time in the recording as a cue sheet writes it: minutes (any number), seconds and
  // seventy-fifths, "mm:ss:ff".
  static QString CueTime(std::uint64_t frames, int sampleRate);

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
  QString fileType_;
  int sampleRate_;
  std::vector<Song> songs_;
  std::vector<Gap> gaps_;
};
