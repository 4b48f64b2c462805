#include "library/songtable.h"

#include "library/textconversion.h"

#include <cmath>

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
  // Keys come back from drags and other windows, so they are read as leniently as any number.
  const QStringView afterFirst = key.isEmpty() ? QStringView() : QStringView(key).mid(1);
  const double number = std::nearbyint(LeadingNumber(afterFirst));
  return number >= 1 && number <= SongTable::kCapacity ? static_cast<int>(number) : 0;
}
