// The song collection at the size DJs keep: 100,000 songs. Targets: a keystroke in the search
// field to its results shown, p95 <= 30 ms, the window's thread never held more than 16 ms
// (search_100k_ms, search_100k_longest_block_ms); from start to a usable list <= 1 s
// (collection_open_100k_ms); the database's size (collection_size_100k_mb); the first scan of
// 20,000 small tagged files (scan_20k_seconds). Synthetic rows; the scan's files are one short
// MP3 made with ffmpeg, copied with tags of their own.
#include "collection/collectionresults.h"
#include "collection/collectionscan.h"
#include "collection/songcollection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Rows in the synthetic collection, written in batches of 2,000, so 50 full batches and no
// leftovers.
constexpr int kSongs = 100000;
// The scan's file count; MeasureScan reports no time unless the scan adds exactly this many.
constexpr int kScanFiles = 20000;

// Flushing after each figure makes it appear at once even when stdout is a pipe, so the figures
// already measured still show if a later step stalls.
void Report(const char* name, double value, const char* unit) {
  std::printf("%s: korvel %.2f %s\n", name, value, unit);
  std::fflush(stdout);
}

const char* const kWords[] = {
    "love",  "night", "dance", "deep",   "house",  "club",  "summer", "dream",  "fire",  "heart",
    "light", "city",  "blue",  "moon",   "sound",  "soul",  "rhythm", "groove", "space", "star",
    "world", "time",  "feel",  "rise",   "drop",   "bass",  "acid",   "dark",   "gold",  "wild",
    "funk",  "disco", "wave",  "energy", "future", "storm", "ocean",  "sunset", "tribe", "echo"};
const char* const kGenres[] = {"House", "Techno",  "Deep House", "Trance", "Drum & Bass",
                               "Disco", "Hip Hop", "Pop",        "Funk",   "Electro"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// Reduces any number modulo the 40 words, so callers can pass shifted hash bits without masking
// them.
QString Word(unsigned n) { return QString::fromLatin1(kWords[n % kWordCount]); }

// 100,000 songs of two- and three-word titles, 5,000 artists, analysed tempos, keys, loudness.
bool MakeCollection(const QString& path) {
  CollectionDatabase database;
  if (!database.Open(path, CollectionDatabase::Access::ReadWrite).opened) {
    return false;
  }
  std::vector<CollectionSong> batch;
  for (unsigned i = 0; i < kSongs; ++i) {
    CollectionSong song;
    // A multiplicative hash that wraps modulo 2^32; different shifts of it pick the artist, title,
    // album and genre words, so these do not vary in step. For i = 1, h >> 3 is 331804470 (word
    // 30, "funk") and h >> 9 is 5184444 (word 4, "fire"), giving the artist "funk fire 1".
    const unsigned h = i * 2654435761u;
    song.artist = QStringLiteral("%1 %2 %3").arg(Word(h >> 3), Word(h >> 9)).arg(i % 5000);
    // Every third song (i % 3 == 0) gets a third title word.
    song.title =
        Word(h >> 5) + u' ' + Word(h >> 11) + (i % 3 == 0 ? u' ' + Word(h >> 17) : QString());
    song.album = QStringLiteral("%1 vol %2").arg(Word(h >> 13)).arg(i % 20);
    song.genre = QString::fromLatin1(kGenres[(h >> 7) % 10]);
    song.comment = i % 4 == 0 ? QStringLiteral("original mix") : QString();
    song.path = QStringLiteral("/home/dj/Music/%1/%2/%3 - %4.mp3")
                    .arg(song.artist, song.album)
                    .arg(i % 20)
                    .arg(song.title);
    // Lengths from 180,000 to 419,999 ms, three to seven minutes.
    song.lengthMs = 180000 + static_cast<int>(h % 240000);
    song.fileSize = 8000000;
    song.changedSecs = 1700000000;
    batch.push_back(song);
    // The batch is written and emptied each time it reaches 2,000 songs.
    if (batch.size() == 2000) {
      if (!database.Write(batch, 1700000000)) {
        return false;
      }
      batch.clear();
    }
  }
  // Writes what is left over; since 100,000 is a multiple of 2,000, the batch is empty here.
  if (!database.Write(batch, 1700000000)) {
    return false;
  }
  // The analysis's figures, set in one statement: the collection writes them one song at a time.
  sqlite3* db = nullptr;
  sqlite3_open(QFile::encodeName(path).constData(), &db);
  // Examples for id 7: tempo 90 + 49 / 10.0 = 94.9, key 1 + 7 = 8, loudness -6 - 0.7 = -6.7. The
  // ranges are 90.0 to 149.9 BPM, keys 1 to 24 and -6.0 to -13.9 LUFS.
  const int done = sqlite3_exec(db,
                                "UPDATE songs SET analysed_bpm = 90 + (id * 7 % 600) / 10.0, "
                                "musical_key = 1 + id % 24, loudness_lufs = -6 - (id % 80) / 10.0",
                                nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return done == SQLITE_OK;
}

// Pages written lately may still sit in the write-ahead log, so its size is counted too; QFileInfo
// gives 0 for a file that is absent.
double FileMegabytes(const QString& path) {
  return (QFileInfo(path).size() + QFileInfo(path + "-wal").size()) / (1024.0 * 1024.0);
}

// Runs the event loop until done() or the time is up.
bool Await(const std::function<bool()>& done, int timeoutMs = 20000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) {
      return false;
    }
    // The 5 ms bound makes the loop recheck done() and the timeout even when no event arrives.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

// Opening is timed from constructing the collection until the unfiltered list has a row. Searching
// waits for the collection's scan to end first, so the keystrokes do not compete with it.
void MeasureOpenAndSearch(const QString& path, const QString& dataFolder) {
  QElapsedTimer clock;
  clock.start();
  SongCollection collection(path, dataFolder);
  CollectionResults results(collection);
  collection.Start({});
  // With an empty query, the first row that arrives counts as the list being usable.
  results.SetQueryText(QString());
  if (!Await([&] { return results.rowCount() > 0; })) {
    std::printf("collection_open_100k_ms: no list came\n");
    return;
  }
  Report("collection_open_100k_ms", clock.nsecsElapsed() / 1e6, "ms");
  Await([&] { return !collection.IsScanning(); });

  // The window's thread: a beat every millisecond; the longest gap between two is the longest
  // the thread was held.
  QTimer heartbeat;
  // Each gap also includes the 1 ms interval itself, so the longest gap is never less than about 1
  // ms.
  heartbeat.setInterval(1);
  heartbeat.setTimerType(Qt::PreciseTimer);
  QElapsedTimer beat;
  double longestGapMs = 0;
  QObject::connect(&heartbeat, &QTimer::timeout, [&] {
    longestGapMs = std::max(longestGapMs, beat.nsecsElapsed() / 1e6);
    beat.restart();
  });
  int answers = 0;
  // Each model reset counts as one answer; a keystroke counts as answered once the count rises
  // above its value before the query was set.
  QObject::connect(&results, &QAbstractItemModel::modelReset, [&] { ++answers; });
  // The twelve queries come to 119 keystrokes in all, so 119 latencies are sorted below.
  const QStringList typed = {"love",           "the night", "artist:wild",      "bpm:120-130",
                             "~bpm:128 house", "key:8A",    "~key:8A techno",   "-mix club",
                             "\"deep house\"", "dj",        "title:fire -soul", "album:vol 7"};
  std::vector<double> latenciesMs;
  beat.start();
  heartbeat.start();
  for (const QString& query : typed) {
    for (int length = 1; length <= query.size(); ++length) {
      const int before = answers;
      QElapsedTimer keystroke;
      keystroke.start();
      // Each prefix is set in turn, as the query is typed one character at a time.
      results.SetQueryText(query.left(length));
      if (!Await([&] { return answers > before; })) {
        std::printf("search_100k_ms: no answer to %s\n", qPrintable(query.left(length)));
        return;
      }
      latenciesMs.push_back(keystroke.nsecsElapsed() / 1e6);
      // With this variable set, each keystroke over the 30 ms target is printed to stderr.
      if (qEnvironmentVariableIsSet("KORVEL_BENCH_SLOW") && latenciesMs.back() > 30) {
        std::fprintf(stderr, "slow: %-20s %.1f ms\n", qPrintable(query.left(length)),
                     latenciesMs.back());
      }
      // The next key a moment later, as typing comes.
      QElapsedTimer pause;
      pause.start();
      // The pause runs the event loop, so the heartbeat keeps beating between keystrokes; the
      // pause is not counted in any latency.
      Await([&] { return pause.elapsed() >= 30; });
    }
  }
  heartbeat.stop();
  std::sort(latenciesMs.begin(), latenciesMs.end());
  // With 119 latencies, the p95 index is 119 * 95 / 100 = 113 and the median index is 59.
  Report("search_100k_ms", latenciesMs[latenciesMs.size() * 95 / 100], "ms (p95)");
  Report("search_100k_median_ms", latenciesMs[latenciesMs.size() / 2], "ms");
  Report("search_100k_longest_block_ms", longestGapMs, "ms");
}

// An ID3v2.3 tag with the song's own title, artist, album, genre and tempo.
QByteArray Id3Tag(int n) {
  // Each frame is a four-byte ID, a four-byte big-endian size (plain, not synchsafe, in version
  // 2.3), two flag bytes, then the body. The body's leading zero byte selects ISO-8859-1 text. For
  // example, TBPM for n = 0 has the body zero plus "100", size 4.
  const auto frame = [](const char* id, const QByteArray& text) {
    const QByteArray body = QByteArray(1, '\0') + text;
    QByteArray f(id);
    const quint32 size = static_cast<quint32>(body.size());
    f.append(static_cast<char>(size >> 24)).append(static_cast<char>(size >> 16));
    f.append(static_cast<char>(size >> 8)).append(static_cast<char>(size));
    f.append(2, '\0');
    return f + body;
  };
  const QByteArray frames = frame("TIT2", "Title " + QByteArray::number(n)) +
                            frame("TPE1", "Artist " + QByteArray::number(n % 700)) +
                            frame("TALB", "Album " + QByteArray::number(n % 1500)) +
                            frame("TCON", kGenres[n % 10]) +
                            frame("TBPM", QByteArray::number(100 + n % 50));
  const quint32 size = static_cast<quint32>(frames.size());
  // After "ID3", version 3.0 and zero flags, the size of the frames alone follows as four
  // seven-bit bytes. For example, 200 becomes 0, 0, 1, 72.
  QByteArray header("ID3\x03\x00\x00", 6);
  for (const int shift : {21, 14, 7, 0}) {
    header.append(static_cast<char>((size >> shift) & 0x7f));
  }
  return header + frames;
}

void MeasureScan(const QTemporaryDir& folder) {
  const QString sound = folder.filePath("sound.mp3");
  QProcess ffmpeg;
  // A 0.3 s mono MP3 written without ID3 tags, so each copy carries only the tag prepended below.
  ffmpeg.start("ffmpeg",
               {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=0.3", "-ar", "22050", "-ac", "1",
                "-b:a", "32k", "-id3v2_version", "0", "-write_id3v1", "0", sound});
  QFile made(sound);
  if (!ffmpeg.waitForFinished(60000) || !made.open(QIODevice::ReadOnly)) {
    std::printf("scan_20k_seconds: ffmpeg made no sound\n");
    return;
  }
  const QByteArray frames = made.readAll();
  const QString music = folder.filePath("music");
  // Artist n % 200 and album n % 7 together give 1,400 folders, since 200 and 7 are coprime; the n
  // in each name keeps the files distinct.
  for (int n = 0; n < kScanFiles; ++n) {
    const QString sub = QStringLiteral("%1/Artist %2/Album %3").arg(music).arg(n % 200).arg(n % 7);
    QDir().mkpath(sub);
    QFile file(QStringLiteral("%1/%2 song.mp3").arg(sub).arg(n));
    file.open(QIODevice::WriteOnly);
    file.write(Id3Tag(n) + frames);
  }
  CollectionDatabase database;
  database.Open(folder.filePath("scan.sqlite"), CollectionDatabase::Access::ReadWrite);
  CollectionScan scan(database, folder.filePath("Data"));
  QElapsedTimer clock;
  clock.start();
  // The clock leaves out making the files. The callback always answers false.
  const ScanOutcome outcome = scan.Run({QDir(music).canonicalPath()}, [] { return false; });
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (outcome.added != kScanFiles) {
    std::printf("scan_20k_seconds: %d files added of %d\n", outcome.added, kScanFiles);
    return;
  }
  Report("scan_20k_seconds", seconds, "s");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir folder;
  const QString path = folder.filePath("collection.sqlite");
  if (!MakeCollection(path)) {
    std::printf("collection_size_100k_mb: the collection could not be made\n");
    return 1;
  }
  // The size is taken before the collection is opened for searching.
  Report("collection_size_100k_mb", FileMegabytes(path), "MB");
  MeasureOpenAndSearch(path, folder.filePath("Data"));
  // When set, the variable names where a copy of the searched database is kept; the scan below
  // uses a database of its own.
  if (qEnvironmentVariableIsSet("KORVEL_BENCH_KEEP")) {
    QFile::copy(path, qEnvironmentVariable("KORVEL_BENCH_KEEP"));
  }
  MeasureScan(folder);
  return 0;
}
