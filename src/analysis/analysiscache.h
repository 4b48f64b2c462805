#pragma once

#include "analysis/analysisresult.h"
#include "platform/atomicfile.h"

#include <QString>

#include <optional>

// A song file's size and modification time: when either changes, the song is analysed again.
struct FileStamp {
  qint64 sizeBytes = 0;
  qint64 modifiedMs = 0;

  bool operator==(const FileStamp& other) const {
    return sizeBytes == other.sizeBytes && modifiedMs == other.modifiedMs;
  }
};

// What was found in songs, kept between runs in a folder of its own (one small file per song,
// named after a hash of its path), never in the song's data file. An entry holds the path and
// stamp of the file it was made from, so a changed or renamed file never takes an old result.
class AnalysisCache {
public:
  explicit AnalysisCache(QString folder);

  // The stamp of the file at path now; nothing when it is not there.
  static std::optional<FileStamp> StampOf(const QString& path);

  // The stored result for the file at path with this stamp; nothing when there is none, it was
  // made from another version of the file, or it cannot be read.
  std::optional<AnalysisResult> Load(const QString& path, const FileStamp& stamp) const;
  // Stores a result, replacing the entry whole; the folder is made when missing.
  FileSaveResult Store(const QString& path, const FileStamp& stamp,
                       const AnalysisResult& result) const;

private:
  QString EntryPath(const QString& path) const;

  QString folder_;
};
