#pragma once

#include "collection/collectiondatabase.h"

#include <QString>
#include <QStringList>

#include <functional>

// How a scan of the music folders went.
struct ScanOutcome {
  int added = 0;
  int updated = 0;       // changed (size or time), or back after missing
  int unchanged = 0;     // the same size and time as last seen: not read again
  int missing = 0;       // held before, not found now
  bool stopped = false;  // given up part way: nothing was marked missing
  bool failed = false;   // a write failed; LastError of the database says why
  QStringList folders;   // every folder walked, the music folders first
};

// Walks the music folders (canonical paths) for every file Korvel plays, without following
// links, so each file is found under one path. A file the collection does not hold, or holds
// with another size or change time, has its tags and length read (what the DJ saved in the song's
// data file wins over its tags) and is written in batches, one transaction each; a file held
// under the folders and not found is marked missing. Runs on the collection's thread: it reads
// the disk throughout. stopping is asked between files.
class CollectionScan {
public:
  static constexpr int kBatchSize = 500;

  CollectionScan(CollectionDatabase& database, QString songDataFolder)
      : database_(database), songDataFolder_(std::move(songDataFolder)) {}

  ScanOutcome Run(const QStringList& folders, const std::function<bool()>& stopping);

private:
  CollectionDatabase& database_;
  QString songDataFolder_;
};
