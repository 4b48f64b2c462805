#pragma once

#include "library/songtags.h"

#include <QObject>
#include <QString>

#include <memory>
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
  // Drops the files still queued and gives the one being read a short while; a reader stuck on
  // a file (a stalled network mount) is left to finish on its own, so closing never hangs.
  ~BackgroundTagReader() override;
  BackgroundTagReader(const BackgroundTagReader&) = delete;
  BackgroundTagReader& operator=(const BackgroundTagReader&) = delete;

  // Queues the files after those queued before.
  void Read(std::vector<Request> requests);
  // The first `most` of the tags that arrived and were not taken yet, in the order read. Files
  // without tags give none. When more wait, tagsArrived comes again on the owner's next turn, so
  // a pile of tags is shown a few at a time without holding the owner's thread.
  std::vector<Arrival> TakeArrivals(size_t most);
  // True while files wait to be read or arrived tags wait to be taken.
  bool IsBusy() const;

signals:
  // Tags arrived where there were none waiting, or the last file was read, or tags are left
  // waiting by TakeArrivals; sent to the owner's thread.
  void tagsArrived();

private:
  struct Shared;
  static void ReadQueued(const std::shared_ptr<Shared>& shared);

  // Shared with the reading thread, which may outlive this object.
  std::shared_ptr<Shared> shared_;
};
