/*
 * Keeps the favourites as an ordered list in which at most one entry is checked: Add and Choose
 * move the check, and Remove drops an entry only when it is both checked and equal to the folder.
 */
#include "browser/favouritefolders.h"

#include <algorithm>

void FavouriteFolders::Add(const QString& folder) {
  const bool known = std::any_of(entries_.begin(), entries_.end(),
                                 [&](const Entry& entry) { return entry.caption == folder; });
  if (known) {
    return;
  }
  // Unchecking every entry before appending leaves the new folder as the only checked one.
  for (Entry& entry : entries_) {
    entry.checked = false;
  }
  entries_.append({folder, true});
}

bool FavouriteFolders::Remove(const QString& folder) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.checked && entry.caption == folder;
  });
  if (found == entries_.end()) {
    return false;
  }
  entries_.erase(found);
  return true;
}

QString FavouriteFolders::Choose(int index) {
  if (index < 0 || index >= entries_.size()) {
    return QString();
  }
  for (Entry& entry : entries_) {
    entry.checked = false;
  }
  entries_[index].checked = true;
  return entries_[index].caption;
}
