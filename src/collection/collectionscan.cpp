/*
 * Brings the collection in line with the music folders on disk. Run first loads the files the
 * database holds under the folders. It then walks each folder recursively without following links
 * and compares each playable file with that map by size and change time. New or changed files are
 * read through SongOf and written in batches of kBatchSize. Each file that is found is erased from
 * the map, so whatever remains afterwards was not found and is marked missing. That last step runs
 * only when the scan was neither stopped nor failed a write.
 */
#include "collection/collectionscan.h"

#include "library/songdatafile.h"
#include "library/songtags.h"
#include "platform/playableformats.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <vector>

namespace {

// A song's names: what the DJ saved for it wins; else its tags; else its file name as its title.
CollectionSong SongOf(const QFileInfo& file, const SongDataFile& dataFiles,
                      const QSet<QString>& dataNames) {
  CollectionSong song;
  song.path = file.filePath();
  song.fileSize = file.size();
  song.changedSecs = file.lastModified().toSecsSinceEpoch();
  const std::optional<SongTags> tags = ReadSongTags(song.path, TagReading::TagsAndLength);
  if (tags) {
    song.title = tags->title;
    song.artist = tags->artist;
    song.album = tags->album;
    song.genre = tags->genre;
    song.comment = tags->comment;
    song.year = tags->year;
    song.tagBpm = tags->beatsPerMinute;
    song.lengthMs = tags->lengthMs;
  }
  // The saved song data replaces the tag values field by field, an empty saved title included. The
  // length always comes from the tags, because the saved record sets no length.
  if (const std::optional<QString> stored = dataFiles.StoredName(song.path, &dataNames)) {
    SongRecord saved;
    if (dataFiles.Read(*stored, saved)) {
      song.title = saved.Title;
      song.artist = saved.Artist;
      song.album = saved.Album;
      song.genre = saved.Genre;
      song.comment = saved.Comments;
      song.year = saved.Year;
      song.tagBpm = saved.BPM;
    }
  }
  if (song.title.isEmpty()) {
    // completeBaseName keeps every dot but the last: "Intro.Mix.mp3" gives "Intro.Mix".
    song.title = file.completeBaseName();
  }
  return song;
}

}  // namespace

ScanOutcome CollectionScan::Run(const QStringList& folders, const std::function<bool()>& stopping) {
  ScanOutcome outcome;
  QHash<QString, KnownFile> known = database_.FilesUnder(folders);
  const SongDataFile dataFiles(songDataFolder_);
  const QSet<QString> dataNames = dataFiles.ListNames();
  const qint64 nowSecs = QDateTime::currentSecsSinceEpoch();
  std::vector<CollectionSong> batch;
  // A failed write sets failed, which ends the walk of this and every later folder. The batch is
  // cleared either way.
  const auto writeBatch = [&] {
    if (!batch.empty() && !database_.Write(batch, nowSecs)) {
      outcome.failed = true;
    }
    batch.clear();
  };
  outcome.folders = folders;
  for (const QString& folder : folders) {
    QDirIterator walk(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext() && !outcome.failed) {
      // Asked before each entry. On a stop, the pending batch is still written, but nothing is
      // marked missing.
      if (stopping()) {
        outcome.stopped = true;
        writeBatch();
        return outcome;
      }
      walk.next();
      const QFileInfo file = walk.fileInfo();
      if (file.isDir()) {
        // The folders met during the walk are added after the music folders given.
        outcome.folders.append(file.filePath());
        continue;
      }
      if (!playableformats::IsPlayableFile(file.fileName())) {
        continue;
      }
      const auto held = known.find(file.filePath());
      if (held != known.end()) {
        // A held file that was marked missing counts as updated and is read again, even when its
        // size and time are unchanged.
        const bool same = !held->missing && held->fileSize == file.size() &&
                          held->changedSecs == file.lastModified().toSecsSinceEpoch();
        // Erased in both cases, so that the map ends up holding only the files not found.
        known.erase(held);
        if (same) {
          ++outcome.unchanged;
          continue;
        }
        ++outcome.updated;
      } else {
        ++outcome.added;
      }
      batch.push_back(SongOf(file, dataFiles, dataNames));
      if (static_cast<int>(batch.size()) >= kBatchSize) {
        writeBatch();
      }
    }
  }
  writeBatch();
  // A stop asked for after the walk has finished still skips the missing step.
  if (stopping()) {
    outcome.stopped = true;
    return outcome;
  }
  // What is left of the known files was not found.
  std::vector<qint64> gone;
  // Files already marked missing are not marked again.
  for (const KnownFile& file : std::as_const(known)) {
    if (!file.missing) {
      gone.push_back(file.id);
    }
  }
  if (!outcome.failed && !gone.empty()) {
    outcome.failed = !database_.MarkMissing(gone);
  }
  // When a write fails, no file is reported missing.
  outcome.missing = outcome.failed ? 0 : static_cast<int>(gone.size());
  return outcome;
}
