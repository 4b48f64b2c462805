/*
 * Keeps the song collection in one SQLite file. Opening checks the file and creates or verifies
 * the schema; a damaged file is set aside and a fresh one is started. Scans read the known files
 * under given folders and write batches of songs in single transactions. Analysis results and
 * plays update single rows by path, and searches combine a WHERE clause from SearchSql with an
 * ORDER BY chosen for the query. Every method uses the one connection db_, and failures leave
 * their text in lastError_.
 */
#include "collection/collectiondatabase.h"

#include "collection/searchsql.h"
#include "collection/sqlitestatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {

constexpr int kSchemaVersion = 1;
// A lock held by another program longer than this makes the file count as locked.
constexpr int kBusyWaitMs = 2000;

// The table, its trigram index over the searchable texts (kept by triggers) and an index for
// each sortable column, so an empty search's first page never sorts the whole table.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS songs(
  id INTEGER PRIMARY KEY,
  path TEXT NOT NULL UNIQUE,
  file_name TEXT NOT NULL,
  title TEXT NOT NULL DEFAULT '',
  artist TEXT NOT NULL DEFAULT '',
  album TEXT NOT NULL DEFAULT '',
  genre TEXT NOT NULL DEFAULT '',
  comment TEXT NOT NULL DEFAULT '',
  year INTEGER NOT NULL DEFAULT 0,
  tag_bpm REAL NOT NULL DEFAULT 0,
  analysed_bpm REAL NOT NULL DEFAULT 0,
  tempo_bpm REAL GENERATED ALWAYS AS (CASE WHEN tag_bpm > 0 THEN tag_bpm ELSE analysed_bpm END),
  musical_key INTEGER NOT NULL DEFAULT 0,
  length_ms INTEGER NOT NULL DEFAULT 0,
  loudness_lufs REAL,
  file_size INTEGER NOT NULL DEFAULT 0,
  file_mtime INTEGER NOT NULL DEFAULT 0,
  date_added INTEGER NOT NULL,
  play_count INTEGER NOT NULL DEFAULT 0,
  last_played INTEGER NOT NULL DEFAULT 0,
  missing INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS songs_by_title ON songs(title COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS songs_by_artist ON songs(artist COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS songs_by_tempo ON songs(tempo_bpm);
CREATE INDEX IF NOT EXISTS songs_by_key ON songs(musical_key);
CREATE INDEX IF NOT EXISTS songs_by_last_played ON songs(last_played);
CREATE VIRTUAL TABLE IF NOT EXISTS songs_fts USING fts5(
  title, artist, album, genre, comment, file_name,
  content='songs', content_rowid='id', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS songs_fts_insert AFTER INSERT ON songs BEGIN
  INSERT INTO songs_fts(rowid, title, artist, album, genre, comment, file_name)
  VALUES (new.id, new.title, new.artist, new.album, new.genre, new.comment, new.file_name);
END;
CREATE TRIGGER IF NOT EXISTS songs_fts_delete AFTER DELETE ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, album, genre, comment, file_name)
  VALUES ('delete', old.id, old.title, old.artist, old.album, old.genre, old.comment, old.file_name);
END;
CREATE TRIGGER IF NOT EXISTS songs_fts_update
AFTER UPDATE OF title, artist, album, genre, comment, file_name ON songs BEGIN
  INSERT INTO songs_fts(songs_fts, rowid, title, artist, album, genre, comment, file_name)
  VALUES ('delete', old.id, old.title, old.artist, old.album, old.genre, old.comment, old.file_name);
  INSERT INTO songs_fts(rowid, title, artist, album, genre, comment, file_name)
  VALUES (new.id, new.title, new.artist, new.album, new.genre, new.comment, new.file_name);
END;
)sql";

// Inserts a song, or updates a path already known in place, keeping its id, date added, analysis
// results and play history. A zero length keeps the stored length, and a rewrite clears missing.
// Parameters: 1 path, 2 file name, 3–7 texts, 8 year, 9 tag tempo, 10 length, 11 size, 12 change
// time, 13 time added.
constexpr char kUpsert[] = R"sql(
INSERT INTO songs(path, file_name, title, artist, album, genre, comment, year, tag_bpm, length_ms,
                  file_size, file_mtime, date_added)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)
ON CONFLICT(path) DO UPDATE SET
  file_name = excluded.file_name, title = excluded.title, artist = excluded.artist,
  album = excluded.album, genre = excluded.genre, comment = excluded.comment,
  year = excluded.year, tag_bpm = excluded.tag_bpm,
  length_ms = CASE WHEN excluded.length_ms > 0 THEN excluded.length_ms ELSE length_ms END,
  file_size = excluded.file_size, file_mtime = excluded.file_mtime, missing = 0
)sql";

// Columns 0–9 are listed in the order RowFrom reads them; tempo_bpm is the generated column, the
// tag's tempo when above zero and the analysed one otherwise.
constexpr char kRowColumns[] =
    "s.id, s.path, s.title, s.artist, s.tempo_bpm, s.musical_key, s.length_ms, s.loudness_lufs, "
    "s.last_played, s.play_count";

// The column of each sort; fixed texts, never the DJ's.
const char* SortColumn(CollectionSort sort) {
  // Title, and any value outside these cases, falls back to sorting by title.
  switch (sort) {
    case CollectionSort::Artist:
      return "s.artist";
    case CollectionSort::Tempo:
      return "s.tempo_bpm";
    case CollectionSort::Key:
      return "s.musical_key";
    case CollectionSort::Length:
      return "s.length_ms";
    case CollectionSort::Loudness:
      return "s.loudness_lufs";
    case CollectionSort::LastPlayed:
      return "s.last_played";
    case CollectionSort::Title:
      break;
  }
  return "s.title";
}

// Whether the query names songs to find (not only songs to leave out).
bool FindsSongs(const SearchQuery& query) {
  // A tempo, a key or at least one word that is not excluded finds songs; an empty query, or one
  // made only of excluded words, does not.
  return query.Tempo() || !query.Keys().empty() ||
         std::any_of(query.Words().begin(), query.Words().end(),
                     [](const SearchQuery::Word& word) { return !word.excluded; });
}

// The ORDER BY. Songs a query finds through an index are few next to the table and sorted once
// found; walking the sort column's index instead, testing every song on the way, reads the whole
// table when the songs found are rare. With nothing to find (everything, or all but a few) the
// walk ends after a page, so it is kept: "+" is what keeps SQLite off the sort column's index.
QByteArray OrderBy(const CollectionSearch& search) {
  // Example: Artist descending with a tempo in the query gives "(+s.artist) COLLATE NOCASE DESC,
  // s.title COLLATE NOCASE, s.id"; the title and id tie-breaks fix the order of equal rows.
  const bool text = search.sort == CollectionSort::Title || search.sort == CollectionSort::Artist;
  QByteArray column = SortColumn(search.sort);
  if (FindsSongs(search.query)) {
    column = "(+" + column + ")";
  }
  return column + (text ? " COLLATE NOCASE" : "") + (search.descending ? " DESC" : " ASC") +
         ", s.title COLLATE NOCASE, s.id";
}

CollectionRow RowFrom(const SqliteStatement& statement) {
  CollectionRow row;
  row.id = statement.Int(0);
  row.path = statement.Text(1);
  row.title = statement.Text(2);
  row.artist = statement.Text(3);
  row.tempoBpm = statement.Real(4);
  row.key = static_cast<int>(statement.Int(5));
  row.lengthMs = static_cast<int>(statement.Int(6));
  // A NULL loudness leaves loudnessLufs at the row's default instead of reading it as a number.
  if (!statement.IsNull(7)) {
    row.loudnessLufs = statement.Real(7);
  }
  row.lastPlayedSecs = statement.Int(8);
  row.playCount = static_cast<int>(statement.Int(9));
  return row;
}

// The upper end of the paths under folder: "/" is followed by "0" in byte order.
QString PathsEnd(const QString& folderWithSlash) {
  // Example: "/music/" becomes "/music0", so path >= "/music/" AND path < "/music0" covers the
  // paths under /music/ and none under /music2/ or /musicals/.
  return folderWithSlash.left(folderWithSlash.size() - 1) + QLatin1Char('0');
}

void RemoveFile(const QString& path) { QFile::remove(path); }

// Moves the file and its log aside; the shared-memory index only belongs to the old file.
QString SetAside(const QString& path) {
  const QString aside = SetAsideName(path, QDateTime::currentDateTime());
  // If the database file itself can't be renamed, nothing else is touched and the empty name
  // reports the failure.
  if (!QFile::rename(path, aside)) {
    return QString();
  }
  QFile::rename(path + QLatin1String("-wal"), aside + QLatin1String("-wal"));
  RemoveFile(path + QLatin1String("-shm"));
  return aside;
}

}  // namespace

QString SetAsideName(const QString& path, const QDateTime& when) {
  return path + QLatin1String(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

CollectionDatabase::~CollectionDatabase() { Close(); }

void CollectionDatabase::Close() {
  if (db_) {
    // sqlite3_close_v2 defers the actual close while statements are still unfinalised, so the
    // handle can be dropped here in any case.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

bool CollectionDatabase::Execute(const char* sql) {
  // On failure, the connection's error text is kept in lastError_ for callers to report.
  if (SqliteExecute(db_, sql)) {
    return true;
  }
  lastError_ = SqliteErrorText(db_);
  return false;
}

CollectionDatabase::OpenOutcome CollectionDatabase::Open(const QString& path, Access access) {
  OpenOutcome outcome;
  if (access == Access::ReadWrite) {
    // A read-write open creates the folder first so that SQLite can create the file in it; a
    // read-only open never creates anything.
    QDir().mkpath(QFileInfo(path).absolutePath());
  }
  QString problem = TryOpen(path, access);
  // Only a read-write open of an existing file is retried, after the file is closed, moved aside
  // and reopened fresh; if the move fails, the first problem stands. The problem stays in the
  // outcome even when the retry succeeds, so the caller can report the set-aside.
  if (!problem.isEmpty() && access == Access::ReadWrite && QFileInfo::exists(path)) {
    Close();
    outcome.setAsideAs = SetAside(path);
    outcome.problem = problem;
    problem = outcome.setAsideAs.isEmpty() ? problem : TryOpen(path, access);
  }
  // Any remaining problem closes the handle, so a failed Open never leaves db_ open.
  if (!problem.isEmpty()) {
    Close();
    outcome.problem = problem;
    return outcome;
  }
  outcome.opened = true;
  return outcome;
}

QString CollectionDatabase::TryOpen(const QString& path, Access access) {
  Close();
  const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY
                                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    return db_ ? SqliteErrorText(db_) : QStringLiteral("out of memory");
  }
  sqlite3_busy_timeout(db_, kBusyWaitMs);
  if (access == Access::ReadOnly) {
    // A read-only open can't create or repair anything, so it only checks that the songs table can
    // be read.
    return Execute("SELECT count(*) FROM songs") ? QString() : lastError_;
  }
  // The log lets searches read while the writer writes; NORMAL syncs at checkpoints only, which
  // with a log never tears the file, and a crash loses at most the last transactions.
  if (!Execute("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL")) {
    return lastError_;
  }
  // quick_check returns the single row "ok" for a sound file; otherwise its first message, or
  // SQLite's error if the check itself failed, becomes the problem that makes Open set the file
  // aside.
  SqliteStatement check(db_, "PRAGMA quick_check");
  if (!check.Step() || check.Text(0) != QLatin1String("ok")) {
    return check.Failed() ? SqliteErrorText(db_) : check.Text(0);
  }
  return PrepareSchema();
}

QString CollectionDatabase::PrepareSchema() {
  SqliteStatement version(db_, "PRAGMA user_version");
  const int found = version.Step() ? static_cast<int>(version.Int(0)) : -1;
  if (found != 0 && found != kSchemaVersion) {
    return QStringLiteral("it is of another version (%1)").arg(found);
  }
  // A single transaction stores either both the schema and the version or neither; IF NOT EXISTS
  // makes rerunning this on a version-1 file change nothing.
  if (!Execute("BEGIN") || !Execute(kSchema) ||
      !Execute(("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData()) ||
      !Execute("COMMIT")) {
    const QString error = lastError_;
    Execute("ROLLBACK");
    return error;
  }
  return QString();
}

QHash<QString, KnownFile> CollectionDatabase::FilesUnder(const QStringList& folders) {
  QHash<QString, KnownFile> files;
  SqliteStatement select(
      db_,
      "SELECT id, path, file_size, file_mtime, missing FROM songs WHERE path >= ?1 AND path < ?2");
  for (const QString& folder : folders) {
    // A trailing slash is added so that "/music" does not also match "/musicals".
    const QString start = folder.endsWith(u'/') ? folder : folder + u'/';
    // One prepared statement is reset and rebound for each folder, and the results merge into one
    // hash keyed by path, so overlapping folders give each file once.
    select.Reset();
    select.Bind(1, start);
    select.Bind(2, PathsEnd(start));
    while (select.Step()) {
      files.insert(select.Text(1),
                   KnownFile{select.Int(0), select.Int(2), select.Int(3), select.Int(4) != 0});
    }
  }
  return files;
}

bool CollectionDatabase::Write(const std::vector<CollectionSong>& songs, qint64 nowSecs) {
  if (!Execute("BEGIN")) {
    return false;
  }
  SqliteStatement upsert(db_, kUpsert);
  // A statement that failed to prepare skips the loop and is rolled back like a failed row.
  bool written = upsert.IsValid();
  for (size_t i = 0; written && i < songs.size(); ++i) {
    const CollectionSong& song = songs[i];
    upsert.Reset();
    upsert.Bind(1, song.path);
    upsert.Bind(2, song.path.mid(song.path.lastIndexOf(u'/') + 1));
    upsert.Bind(3, song.title);
    upsert.Bind(4, song.artist);
    upsert.Bind(5, song.album);
    upsert.Bind(6, song.genre);
    upsert.Bind(7, song.comment);
    upsert.Bind(8, qint64{song.year});
    upsert.Bind(9, SqliteStatement::Value(song.tagBpm));
    upsert.Bind(10, qint64{song.lengthMs});
    upsert.Bind(11, song.fileSize);
    upsert.Bind(12, song.changedSecs);
    upsert.Bind(13, nowSecs);
    // The first failing row stops the loop and the whole batch is rolled back, so a call stores
    // all of its songs or none.
    written = upsert.Run();
  }
  if (!written) {
    lastError_ = SqliteErrorText(db_);
    Execute("ROLLBACK");
    return false;
  }
  return Execute("COMMIT");
}

bool CollectionDatabase::MarkMissing(const std::vector<qint64>& ids) {
  if (!Execute("BEGIN")) {
    return false;
  }
  SqliteStatement mark(db_, "UPDATE songs SET missing = 1 WHERE id = ?1");
  bool marked = mark.IsValid();
  for (size_t i = 0; marked && i < ids.size(); ++i) {
    mark.Reset();
    mark.Bind(1, ids[i]);
    marked = mark.Run();
  }
  if (!marked) {
    lastError_ = SqliteErrorText(db_);
    Execute("ROLLBACK");
    return false;
  }
  return Execute("COMMIT");
}

bool CollectionDatabase::RecordAnalysis(const QString& path, double tempoBpm, int key,
                                        std::optional<double> loudnessLufs, int lengthMs) {
  // The analysis overwrites the key and the analysed tempo, stores loudness as NULL when absent,
  // and replaces the length only when it is positive; a tag tempo above zero still wins in
  // tempo_bpm.
  SqliteStatement update(
      db_,
      "UPDATE songs SET analysed_bpm = ?2, musical_key = ?3, loudness_lufs = ?4,"
      " length_ms = CASE WHEN ?5 > 0 THEN ?5 ELSE length_ms END WHERE path = ?1");
  update.Bind(1, path);
  update.Bind(2, SqliteStatement::Value(tempoBpm));
  update.Bind(3, qint64{key});
  update.Bind(4, loudnessLufs ? SqliteStatement::Value(*loudnessLufs) : SqliteStatement::Value());
  update.Bind(5, qint64{lengthMs});
  // Checking sqlite3_changes makes an unknown path return false, not only a failed statement.
  return update.Run() && sqlite3_changes(db_) > 0;
}

bool CollectionDatabase::RecordPlay(const QString& path, qint64 atSecs) {
  SqliteStatement update(
      db_, "UPDATE songs SET play_count = play_count + 1, last_played = ?2 WHERE path = ?1");
  update.Bind(1, path);
  update.Bind(2, atSecs);
  return update.Run() && sqlite3_changes(db_) > 0;
}

CollectionAnswer CollectionDatabase::Search(const CollectionSearch& search) {
  CollectionAnswer answer;
  // The condition arrives with its own values, which are bound below; the order is built from
  // fixed texts and the limit from a number.
  const SearchSql where = SearchSql::For(search.query);
  const QByteArray order = OrderBy(search);
  SqliteStatement select(db_, QByteArray("SELECT ") + kRowColumns + " FROM songs s WHERE " +
                                  where.condition + " ORDER BY " + order + " LIMIT " +
                                  QByteArray::number(search.limit));
  select.BindAll(where.values);
  while (select.Step()) {
    answer.rows.push_back(RowFrom(select));
  }
  // matchCount counts the rows read, at most the limit, not the whole match; CountMatches gives
  // the full count.
  answer.matchCount = static_cast<int>(answer.rows.size());
  // A stop requested through Interrupt ends the loop early and is reported as interrupted, not
  // failed, with the rows read up to that point.
  answer.interrupted = select.LastCode() == SQLITE_INTERRUPT;
  answer.failed = select.Failed() && !answer.interrupted;
  if (answer.failed) {
    lastError_ = SqliteErrorText(db_);
  }
  return answer;
}

std::optional<int> CollectionDatabase::CountMatches(const SearchQuery& query) {
  const SearchSql where = SearchSql::For(query);
  SqliteStatement count(db_, "SELECT count(*) FROM songs s WHERE " + where.condition);
  count.BindAll(where.values);
  return count.Step() ? std::optional<int>(static_cast<int>(count.Int(0))) : std::nullopt;
}

void CollectionDatabase::Interrupt() {
  if (db_) {
    // sqlite3_interrupt may be called from another thread; the statement running on the connection
    // then ends with SQLITE_INTERRUPT.
    sqlite3_interrupt(db_);
  }
}

int CollectionDatabase::SongCount() {
  SqliteStatement count(db_, "SELECT count(*) FROM songs");
  return count.Step() ? static_cast<int>(count.Int(0)) : 0;
}

std::optional<CollectionRow> CollectionDatabase::Find(const QString& path) {
  SqliteStatement select(db_,
                         QByteArray("SELECT ") + kRowColumns + " FROM songs s WHERE path = ?1");
  select.Bind(1, path);
  // Only the first row is read; path is unique, so there is at most one.
  return select.Step() ? std::optional<CollectionRow>(RowFrom(select)) : std::nullopt;
}
