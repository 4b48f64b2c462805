#pragma once

#include "library/songtags.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <vector>

// Reads the tags of songs' files on a thread of its own, one file after another in the order
// asked, and hands them back to the thread that owns it in small batches: the user-interface
// thread never waits for a disk, and taking a batch stays short.
class BackgroundTagReader : public QObject {
  Q_OBJECT
public:
  struct Request {
    int songIndex = 0;
    QString path;
  };
  struct Arrival {
    int songIndex = 0;
    SongTags tags;
  };

  explicit BackgroundTagReader(QObject* parent = nullptr);
  // Drops the files still queued and waits for the one being read.
  ~BackgroundTagReader() override;
  BackgroundTagReader(const BackgroundTagReader&) = delete;
  BackgroundTagReader& operator=(const BackgroundTagReader&) = delete;

  // Queues the files after those queued before.
  void Read(std::vector<Request> requests);
  // The tags that arrived since the last call, in the order read. Files without tags give none.
  std::vector<Arrival> TakeArrivals();
  // True while files wait to be read or arrived tags wait to be taken.
  bool IsBusy() const;

signals:
  // Tags arrived where there were none waiting, or the last file was read; sent to the owner's
  // thread.
  void tagsArrived();

private:
  void ReadAll(const std::vector<Request>& requests);
  void Deliver(std::vector<Arrival>& batch, int filesDone);

  mutable QMutex mutex_;
  std::vector<Arrival> arrivals_;
  std::atomic<int> filesPending_{0};
  std::atomic<bool> stopping_{false};
  // Declared last, so it is gone before the state its thread works on.
  QThreadPool thread_;
};
