#include "library/songtable.h"

int SongTable::Create() {
  if (SongCount() >= kCapacity) {
    ++refused_;
    return 0;
  }
  // Records grow on demand; indices stay stable because nothing is ever removed.
  songs_.emplace_back();
  return SongCount();
}

SongRecord* SongTable::Find(int index) {
  return IsValidIndex(index) ? &songs_[static_cast<size_t>(index - 1)] : nullptr;
}

const SongRecord* SongTable::Find(int index) const {
  return IsValidIndex(index) ? &songs_[static_cast<size_t>(index - 1)] : nullptr;
}

QString RowKey(int songIndex) { return QStringLiteral(":%1").arg(songIndex); }

int SongIndexFromKey(const QString& key) {
  bool ok = false;
  const int index = key.mid(1).toInt(&ok);
  return ok ? index : 0;
}
