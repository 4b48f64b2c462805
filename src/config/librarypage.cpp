/*
 * Keeps the library page's folder list and key notation: Open reads both, the handlers change them
 * in memory only, and Apply writes the folders as a compact JSON array of strings and the notation
 * as its index.
 */
#include "config/librarypage.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"

#include <QJsonArray>
#include <QJsonDocument>

QStringList LibraryPage::NotationChoices() {
  return {QStringLiteral("Camelot (8A)"), QStringLiteral("Open Key (1m)"),
          QStringLiteral("Musical (Am)")};
}

QStringList StoredMusicFolders(const PreferencesStore& store, const QString& defaultFolder) {
  QStringList folders;
  // A list of paths in JSON: a path may hold any character but the one that ends it.
  const QJsonArray stored =
      QJsonDocument::fromJson(store.Read(prefs::MusicFolders).toUtf8()).array();
  for (const QJsonValue& folder : stored) {
    // Entries that are not strings, or are empty, are skipped; if none remain the default folder
    // is returned alone.
    if (folder.isString() && !folder.toString().isEmpty()) {
      folders.append(folder.toString());
    }
  }
  return folders.isEmpty() ? QStringList{defaultFolder} : folders;
}

void LibraryPage::Open(const PreferencesStore& store, const QString& defaultFolder) {
  folders_ = StoredMusicFolders(store, defaultFolder);
  notation_ = ReadInRange(store, prefs::KeyNotation);
}

int LibraryPage::Apply(PreferencesStore& store) const {
  // The whole list is written back, including the default folder when it was shown because nothing
  // was stored.
  const QString folders = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(folders_)).toJson(QJsonDocument::Compact));
  int failed = store.Write(prefs::MusicFolders, folders) ? 0 : 1;
  failed += store.Write(prefs::KeyNotation, QString::number(notation_)) ? 0 : 1;
  return failed;
}

void LibraryPage::FolderAdded(const QString& folder) {
  // The duplicate check compares exact text, so the same folder written differently is listed
  // twice.
  if (!folder.isEmpty() && !folders_.contains(folder)) {
    folders_.append(folder);
  }
}

void LibraryPage::FolderRemoved(int index) {
  if (index >= 0 && index < folders_.size()) {
    folders_.removeAt(index);
  }
}

void LibraryPage::NotationChosen(int index) {
  // The bound comes from NotationChoices, so the valid range follows that list.
  if (index >= 0 && index < NotationChoices().size()) {
    notation_ = index;
  }
}
