#pragma once

#include "analysis/analysisresult.h"
#include "platform/atomicfile.h"
#include "platform/audiodecoder.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A song file's size and modification time: when either changes, the song is analysed again.
struct FileStamp {
  qint64 sizeBytes = 0;
  qint64 modifiedMs = 0;

  bool operator==(const FileStamp& other) const {
    return sizeBytes == other.sizeBytes && modifiedMs == other.modifiedMs;
  }
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// What the cache holds for one version of a song file.
struct CacheEntry {
  enum class Kind {
    Analysed,     // `result` is what the analysis found
    EndedKorvel,  // Korvel ended while decoding it: it is not decoded again
  };
  Kind kind = Kind::Analysed;
  AnalysisResult result;
};

// What was found in songs, kept between runs in a folder of its own (one small file per song,
// named after a hash of its path's bytes, and its detailed waveform in a file beside it), never
// in the song's data file. An entry holds the path and stamp of the file it was made from and
// the version of the analysis that made it, so a changed or renamed file never takes an old
// result and a better analysis reaches songs analysed before. Nothing read from the folder is
// trusted: only small regular files are read (never through a link, never a device or a pipe),
// and an entry with a value no analysis gives is no entry. Paths are names as FileNameFromBytes
// gives them, odd bytes and all.
class AnalysisCache {
public:
  // An entry is a few kilobytes (two columns of 1000 bytes in base64, a list of beats for the
  // few songs whose tempo moves); a larger file is no entry of ours. Its detailed waveform is a
  // file of its own beside it, read only when wanted: 300 bytes a second of song before
  // compression, in base64.
  static constexpr qint64 kLargestEntryBytes = 1024 * 1024;
  static constexpr qint64 kLargestDetailBytes =
      64 * 1024 + kMaxSoundSeconds * (2 * WaveformDetail::kColumnsPerSecond * 4 / 3 + 1);

  // Whether Load reads a result's detailed waveform too (the decks' songs), or leaves it empty.
  enum class Detail { Read, Left };

  AnalysisCache(QString folder, int analyserVersion);

  // The stamp of the regular file at path now; nothing when it is not there.
  static std::optional<FileStamp> StampOf(const QString& path);

  // The stored entry for the file at path with this stamp; nothing when there is none, it was
  // made from another version of the file or by another analysis, or it (or its detailed
  // waveform, when read) cannot be trusted.
  std::optional<CacheEntry> Load(const QString& path, const FileStamp& stamp,
                                 Detail detail = Detail::Read) const;
  // Stores a result, replacing the entry whole (a temporary file renamed over it, unflushed: a
  // lost entry only costs an analysis); the folder is made when missing.
  FileSaveResult Store(const QString& path, const FileStamp& stamp,
                       const AnalysisResult& result) const;

  // The mark left while a song is decoded, so that a song whose decoding ends Korvel is known
  // at the next start. One song is decoded at a time.
  void MarkDecoding(const QString& path, const FileStamp& stamp) const;
  void ClearDecodingMark() const;
  // When a mark survived (Korvel ended while decoding): the song it names gets an entry that
  // keeps it from being decoded again while its file is unchanged, the mark goes, and the
  // song's path is returned.
  std::optional<QString> TakeSurvivingMark() const;

private:
  QString EntryPath(const QString& path) const;
  QString DetailPath(const QString& path) const;
  // What names the file and the analysis an entry or a detailed waveform was made from.
  QJsonObject Header(const QString& path, const FileStamp& stamp) const;
  bool MadeFrom(const QJsonObject& json, const QString& path, const FileStamp& stamp) const;
  QString MarkPath() const;
  FileSaveResult Write(const QString& target, const QByteArray& bytes) const;

  QString folder_;
  int analyserVersion_;
};
