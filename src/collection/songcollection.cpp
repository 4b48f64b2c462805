#include "collection/songcollection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <deque>

// The writer's queue: tasks run in the order posted, each with the writer's connection.
struct SongCollection::Tasks {
  QMutex mutex;
  QWaitCondition posted;
  std::deque<Task> queue;
  bool closed = false;

  // The next task; none once closed and done. Tasks posted before the close still run (a play
  // counted as Korvel closes is kept); a scan among them stops at its next file.
  std::optional<Task> Next() {
    QMutexLocker lock(&mutex);
    while (queue.empty() && !closed) {
      posted.wait(&mutex);
    }
    if (queue.empty()) {
      return std::nullopt;
    }
    Task task = std::move(queue.front());
    queue.pop_front();
    return task;
  }
  void Close() {
    const QMutexLocker lock(&mutex);
    closed = true;
    posted.wakeAll();
  }
};

// The newest search asked, and the connection answering one now, to give it up.
struct SongCollection::Searches {
  QMutex mutex;
  QWaitCondition asked;
  std::optional<CollectionSearch> waiting;
  quint64 generation = 0;
  CollectionDatabase* running = nullptr;
  bool closed = false;
};

namespace {

// The music folders as the file system names them, each once: a folder reached through a link
// is scanned under its real path, so its songs are the ones the playlist names by that path.
QStringList CanonicalFolders(const QStringList& folders) {
  QStringList canonical;
  for (const QString& folder : folders) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty() && !canonical.contains(real)) {
      canonical.append(real);
    }
  }
  return canonical;
}

// A path as the collection holds it: the real path when the file exists.
QString CanonicalPath(const QString& path) {
  const QString real = QFileInfo(path).canonicalFilePath();
  return real.isEmpty() ? path : real;
}

}  // namespace

SongCollection::SongCollection(QString databasePath, QString songDataFolder, QObject* parent)
    : QObject(parent),
      databasePath_(std::move(databasePath)),
      songDataFolder_(std::move(songDataFolder)),
      tasks_(std::make_shared<Tasks>()),
      searches_(std::make_shared<Searches>()) {
  rescanTimer_.setSingleShot(true);
  rescanTimer_.setInterval(kRescanDelayMs);
  connect(&rescanTimer_, &QTimer::timeout, this, &SongCollection::Rescan);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { rescanTimer_.start(); });
}

SongCollection::~SongCollection() {
  tasks_->Close();
  const QMutexLocker lock(&searches_->mutex);
  searches_->closed = true;
  if (searches_->running) {
    searches_->running->Interrupt();
  }
  searches_->asked.wakeAll();
}

void SongCollection::Post(Task task) {
  const QMutexLocker lock(&tasks_->mutex);
  tasks_->queue.push_back(std::move(task));
  tasks_->posted.wakeAll();
}

void SongCollection::Start(const QStringList& musicFolders) {
  folders_ = musicFolders;
  writer_.Start([tasks = tasks_](const WorkerJob& job) {
    CollectionDatabase database;
    while (std::optional<Task> task = tasks->Next()) {
      (*task)(database, job);
    }
  });
  // A delivery runs on this thread only while this collection lives, so `this` is safe there.
  Post([this, path = databasePath_](CollectionDatabase& database, const WorkerJob& job) {
    const CollectionDatabase::OpenOutcome outcome =
        database.Open(path, CollectionDatabase::Access::ReadWrite);
    const int songCount = outcome.opened ? database.SongCount() : 0;
    job.Deliver([this, outcome, songCount] { Opened(outcome, songCount); });
  });
  Rescan();
}

void SongCollection::Opened(const CollectionDatabase::OpenOutcome& outcome, int songCount) {
  if (!outcome.setAsideAs.isEmpty()) {
    emit notice(QStringLiteral("The song collection could not be read (%1). It was set aside as "
                               "%2 and is built again from the music folders; your playlist, "
                               "song data and settings are untouched.")
                    .arg(outcome.problem, outcome.setAsideAs));
  } else if (!outcome.opened) {
    emit notice(QStringLiteral("The song collection cannot be kept (%1), so searching finds "
                               "nothing in this run. File: %2")
                    .arg(outcome.problem, databasePath_));
  }
  opened_ = outcome.opened;
  if (opened_) {
    StartSearching();
  }
  emit opened(songCount);
}

void SongCollection::StartSearching() {
  searcher_.Start([this, searches = searches_, path = databasePath_](const WorkerJob& job) {
    CollectionDatabase database;
    const bool usable = database.Open(path, CollectionDatabase::Access::ReadOnly).opened;
    QMutexLocker lock(&searches->mutex);
    while (!searches->closed) {
      if (!searches->waiting) {
        searches->asked.wait(&searches->mutex);
        continue;
      }
      const CollectionSearch search = std::move(*searches->waiting);
      searches->waiting.reset();
      const quint64 generation = searches->generation;
      searches->running = &database;
      lock.unlock();
      CollectionAnswer answer = usable ? database.Search(search) : CollectionAnswer{};
      answer.failed = answer.failed || !usable;
      lock.relock();
      searches->running = nullptr;
      // A newer search asked meanwhile makes this answer stale: it is never shown.
      if (generation != searches->generation || answer.interrupted) {
        continue;
      }
      const bool fullPage = static_cast<int>(answer.rows.size()) == search.limit;
      job.Deliver([this, answer = std::move(answer), generation, searches] {
        if (generation == searches->generation) {
          emit searchAnswered(answer);
        }
      });
      // The rows are shown first; counting all the songs found takes longer, and is left out
      // when the DJ typed on meanwhile.
      if (fullPage && usable && !searches->waiting) {
        searches->running = &database;
        lock.unlock();
        const std::optional<int> count = database.CountMatches(search.query);
        lock.relock();
        searches->running = nullptr;
        if (count && generation == searches->generation) {
          job.Deliver([this, count = *count, generation, searches] {
            if (generation == searches->generation) {
              emit searchCounted(count);
            }
          });
        }
      }
    }
  });
}

void SongCollection::Search(const CollectionSearch& search) {
  const QMutexLocker lock(&searches_->mutex);
  searches_->waiting = search;
  ++searches_->generation;
  if (searches_->running) {
    searches_->running->Interrupt();
  }
  searches_->asked.wakeAll();
}

void SongCollection::SetFolders(const QStringList& musicFolders) {
  if (musicFolders == folders_) {
    return;
  }
  folders_ = musicFolders;
  Rescan();
}

void SongCollection::Rescan() {
  rescanTimer_.stop();
  if (scanning_) {
    // One scan at a time; the one asked for meanwhile follows it.
    rescanAsked_ = true;
    return;
  }
  scanning_ = true;
  Post([this, folders = folders_, dataFolder = songDataFolder_](CollectionDatabase& database,
                                                                const WorkerJob& job) {
    ScanOutcome outcome;
    if (database.IsOpen()) {
      CollectionScan scan(database, dataFolder);
      outcome = scan.Run(CanonicalFolders(folders), [&job] { return job.Stopping(); });
    }
    job.Deliver([this, outcome] { ScanDone(outcome); });
  });
}

void SongCollection::ScanDone(const ScanOutcome& outcome) {
  scanning_ = false;
  WatchFolders(outcome.folders);
  emit scanFinished(outcome);
  if (outcome.added + outcome.updated + outcome.missing > 0) {
    emit songsChanged();
  }
  if (std::exchange(rescanAsked_, false)) {
    Rescan();
  }
}

void SongCollection::WatchFolders(const QStringList& folders) {
  const QStringList watched = watcher_.directories();
  if (!watched.isEmpty()) {
    watcher_.removePaths(watched);
  }
  if (!folders.isEmpty()) {
    watcher_.addPaths(folders.mid(0, kMostWatchedFolders));
  }
}

void SongCollection::RecordAnalysis(const QString& path, double tempoBpm, int key,
                                    std::optional<double> loudnessLufs, double lengthSeconds) {
  const int lengthMs = static_cast<int>(lengthSeconds * 1000);
  Post([this, path, tempoBpm, key, loudnessLufs, lengthMs](CollectionDatabase& database,
                                                           const WorkerJob& job) {
    if (database.IsOpen() &&
        database.RecordAnalysis(CanonicalPath(path), tempoBpm, key, loudnessLufs, lengthMs)) {
      job.Deliver([this] { emit songsChanged(); });
    }
  });
}

void SongCollection::RecordPlay(const QString& path) {
  const qint64 nowSecs = QDateTime::currentSecsSinceEpoch();
  Post([this, path, nowSecs](CollectionDatabase& database, const WorkerJob& job) {
    if (database.IsOpen() && database.RecordPlay(CanonicalPath(path), nowSecs)) {
      job.Deliver([this] { emit songsChanged(); });
    }
  });
}
