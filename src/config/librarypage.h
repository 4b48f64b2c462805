#pragma once

#include <QStringList>

class PreferencesStore;

// The configuration's "Library" page: the music folders the collection holds every song of (the
// user's music folder until others are named) and how musical keys are written (Camelot "8A",
// Open Key "1m" or musical "Am"). Read on opening, written on OK.
class LibraryPage {
public:
  // The notation list's items, in the order of KeyNotation (beats/musicalkey.h).
  static QStringList NotationChoices();

  // defaultFolder: the user's music folder, shown while no folder is stored.
  void Open(const PreferencesStore& store, const QString& defaultFolder);
  // Writes both settings; returns how many writes failed.
  int Apply(PreferencesStore& store) const;

  const QStringList& Folders() const { return folders_; }
  // A folder chosen to add; an empty one (the dialog was cancelled) or one listed changes nothing.
  void FolderAdded(const QString& folder);
  void FolderRemoved(int index);
  int NotationIndex() const { return notation_; }
  void NotationChosen(int index);

private:
  QStringList folders_;
  int notation_ = 0;
};

// The music folders stored (MusicFolders), or the default folder when none are.
QStringList StoredMusicFolders(const PreferencesStore& store, const QString& defaultFolder);
