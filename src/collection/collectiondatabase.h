#pragma once

#include "collection/searchquery.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

struct sqlite3;

// What a scan knows of one media file: its names (from its tags, or from what the DJ saved in
// its song data file), its length and the file's size and change time.
struct CollectionSong {
  QString path;  // canonical: one row per file, however it was reached
  QString title;
  QString artist;
  QString album;
  QString genre;
  QString comment;
  int year = 0;
  double tagBpm = 0;  // 0: none tagged or saved
  int lengthMs = 0;   // 0: not known
  qint64 fileSize = 0;
  qint64 changedSecs = 0;  // the file's modification time, seconds since 1970
};

// A file the collection holds, as a rescan compares it.
struct KnownFile {
  qint64 id = 0;
  qint64 fileSize = 0;
  qint64 changedSecs = 0;
  bool missing = false;
};

// One row of a search's results.
struct CollectionRow {
  qint64 id = 0;
  QString path;
  QString title;
  QString artist;
  double tempoBpm = 0;  // the tagged or saved tempo, else the analysed one; 0: none
  int key = 0;          // musicalkey.h numbering; 0: none
  int lengthMs = 0;
  std::optional<double> loudnessLufs;
  qint64 lastPlayedSecs = 0;  // 0: never played
  int playCount = 0;
};

enum class CollectionSort { Title, Artist, Tempo, Key, Length, Loudness, LastPlayed };

struct CollectionSearch {
  SearchQuery query;
  CollectionSort sort = CollectionSort::Title;
  bool descending = false;
  int limit = 1000;
};

struct CollectionAnswer {
  std::vector<CollectionRow> rows;  // the first `limit` matches in the order asked
  // All matches, when the rows hold them all; with a full page, counted apart (CountMatches).
  int matchCount = 0;
  bool interrupted = false;  // given up for a newer search: rows and count mean nothing
  bool failed = false;
};

// The collection's SQLite database (collection.sqlite): every song under the music folders with
// its tags, length, analysis results, the date it was added, how often and when it was last
// played. One connection per thread: the collection's writer thread writes, a search thread
// reads beside it (write-ahead log), tools read only.
//
// A file that is no database, is damaged, or stays locked by another program is set aside under
// its name with the date (collection.sqlite.damaged-20261214-191500) and a new one is made: the
// collection holds only what a scan finds again and the analysis and plays bring back; what the
// DJ saved lives in the song data files and the playlist, never only here.
class CollectionDatabase {
public:
  enum class Access { ReadWrite, ReadOnly };
  struct OpenOutcome {
    bool opened = false;
    QString setAsideAs;  // where a damaged or locked file went; empty when none was
    QString problem;     // why it was set aside, or why nothing could be opened
  };

  CollectionDatabase() = default;
  ~CollectionDatabase();
  CollectionDatabase(const CollectionDatabase&) = delete;
  CollectionDatabase& operator=(const CollectionDatabase&) = delete;

  // ReadWrite makes the file (and its folder) when missing, and sets a bad one aside; ReadOnly
  // opens an existing one as it is.
  OpenOutcome Open(const QString& path, Access access);
  bool IsOpen() const { return db_ != nullptr; }

  // The files the collection holds under the folders, by path.
  QHash<QString, KnownFile> FilesUnder(const QStringList& folders);
  // Adds the songs, or updates those it holds (a missing one is back), in one transaction.
  // nowSecs: the date a new song is added.
  bool Write(const std::vector<CollectionSong>& songs, qint64 nowSecs);
  bool MarkMissing(const std::vector<qint64>& ids);
  // What the analysis found in the song at path; false when the collection does not hold it.
  bool RecordAnalysis(const QString& path, double tempoBpm, int key,
                      std::optional<double> loudnessLufs, int lengthMs);
  // The song at path was played past its first minute at atSecs.
  bool RecordPlay(const QString& path, qint64 atSecs);
  // The songs the search finds. Another thread's Interrupt gives it up at once.
  CollectionAnswer Search(const CollectionSearch& search);
  // How many songs the query finds in all; nothing when given up.
  std::optional<int> CountMatches(const SearchQuery& query);
  // Gives up the search under way on this connection; safe from any thread while it is open.
  void Interrupt();
  // How many songs the collection holds, missing ones too.
  int SongCount();
  // The song's row, for the decks and tests; nothing when the collection does not hold it.
  std::optional<CollectionRow> Find(const QString& path);

  QString LastError() const { return lastError_; }

private:
  // Opens the file and makes sure it is a usable database of this kind: the problem, or empty.
  QString TryOpen(const QString& path, Access access);
  QString PrepareSchema();
  void Close();
  bool Execute(const char* sql);

  sqlite3* db_ = nullptr;
  QString lastError_;
};

// Where a damaged collection file at path is set aside: its name and the date.
QString SetAsideName(const QString& path, const QDateTime& when);
