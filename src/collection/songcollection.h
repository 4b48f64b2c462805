#pragma once

#include "collection/collectiondatabase.h"
#include "collection/collectionscan.h"
#include "platform/workerthreads.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

// The collection of every song under the music folders, kept in its database
// (collectiondatabase.h) by a thread of its own ("korvel-collect"), which alone writes it; a
// second thread ("korvel-search") answers searches beside it. The user-interface thread only
// asks and is answered by signals: it never waits for the disk or the database.
//
// The folders are scanned at start, when asked, and when the system says one of them changed
// (each folder the last scan walked is watched, a few seconds gathering changes into one
// rescan). The analysis's results and the decks' plays are written as they come.
//
// Searches: only the newest one counts. A search asked while another runs gives that one up
// (sqlite3_interrupt) and its answer, should it come, is dropped. A full page of rows is
// answered before the songs found are counted.
class SongCollection : public QObject {
  Q_OBJECT
public:
  // How long changes in the folders gather before they are scanned.
  static constexpr int kRescanDelayMs = 3000;
  // The most folders watched for changes: each is a watch the kernel keeps.
  static constexpr int kMostWatchedFolders = 20000;

  // databasePath: collection.sqlite. songDataFolder: the song data files, whose saved names
  // win over tags.
  SongCollection(QString databasePath, QString songDataFolder, QObject* parent = nullptr);
  // Gives up the search and the scan under way; a write in progress is given a short while.
  ~SongCollection() override;

  // Opens the database (setting a damaged one aside) and scans the folders.
  void Start(const QStringList& musicFolders);
  // New music folders: scanned at once.
  void SetFolders(const QStringList& musicFolders);
  void Rescan();

  // The analysis found these in the song at path.
  void RecordAnalysis(const QString& path, double tempoBpm, int key,
                      std::optional<double> loudnessLufs, double lengthSeconds);
  // A deck played the song at path past its first minute.
  void RecordPlay(const QString& path);

  // Asks for the songs the search finds; answered by searchAnswered, unless a newer search is
  // asked first.
  void Search(const CollectionSearch& search);

  bool IsOpen() const { return opened_; }
  bool IsScanning() const { return scanning_; }
  const QStringList& Folders() const { return folders_; }

signals:
  // The database is ready for searches (songCount songs), or could not be opened at all.
  void opened(int songCount);
  // Something the DJ should read: the database was damaged and set aside, or cannot be used.
  void notice(const QString& text);
  void scanFinished(const ScanOutcome& outcome);
  // Songs were added, changed or marked missing: shown results may be out of date.
  void songsChanged();
  void searchAnswered(const CollectionAnswer& answer);
  // All the songs the last answered search finds, when its rows are a full page.
  void searchCounted(int matchCount);

private:
  struct Tasks;
  struct Searches;
  using Task = std::function<void(CollectionDatabase&, const WorkerJob&)>;

  void Post(Task task);
  void Opened(const CollectionDatabase::OpenOutcome& outcome, int songCount);
  void StartSearching();
  void ScanDone(const ScanOutcome& outcome);
  void WatchFolders(const QStringList& folders);

  QString databasePath_;
  QString songDataFolder_;
  QStringList folders_;
  bool opened_ = false;
  bool scanning_ = false;
  bool rescanAsked_ = false;
  std::shared_ptr<Tasks> tasks_;
  std::shared_ptr<Searches> searches_;
  QFileSystemWatcher watcher_;
  QTimer rescanTimer_;
  // Last members: going away stops the threads before anything they deliver to is gone.
  WorkerThreads writer_{this, "korvel-collect"};
  WorkerThreads searcher_{this, "korvel-search"};
};
