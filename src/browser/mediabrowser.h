#pragma once

#include "browser/browserentry.h"
#include "browser/favouritefolders.h"
#include "browser/fileicons.h"
#include "browser/registryreader.h"
#include "platform/mountedvolumes.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

class PlaylistDisplay;
class PreferencesStore;
class SongLibrary;
class UserMessages;

// Which entries a load takes.
enum class LoadScope { Selected, All };

// The media browser's logic: the drives, the current folder and its listing, the file type or
// typed wildcard, the selection and the name box, the favourites, and loading what is picked into
// the playlist. frmBrowser shows it and forwards the user's input; nothing here needs a window.
//
// Lifecycle: made with the window (Create restores LastDir and lists it), lives while the window
// is shown or hidden, and writes LastDir when it is destroyed with the window.
class MediaBrowser : public QObject {
  Q_OBJECT
public:
  static constexpr char kCaptionSuffix[] = " - Media Files Browser";

  struct Services {
    PreferencesStore& store;
    SongLibrary& library;
    PlaylistDisplay* playlist;  // the playlist on screen, whose columns a load fits; may be absent
    const FileTypeRegistry& registry;
    IconImages& images;
    UserMessages& messages;
  };

  MediaBrowser(const Services& services, QVector<MountedVolume> drives, QObject* parent = nullptr);
  ~MediaBrowser() override;

  // The window's creation: the type list on its first row, the drive and folder of LastDir (the
  // home folder for the default "c:\" or a folder that is gone), then the first listing.
  void Create();

  // Rebuilds the entry list for the current folder with the current pattern: subfolders, then the
  // matching files, the first entry selected; updates the panes and the caption.
  void ListFolder();
  // The window became active within the program: the listing is refreshed (not during a load).
  void Activated();

  const QVector<MountedVolume>& Drives() const { return drives_; }
  int SelectedDrive() const { return drive_; }
  void SelectDrive(int index);

  // The type list's row; choosing one lists the folder again (a text in the name box keeps the
  // pattern in force).
  int TypeRow() const { return typeRow_; }
  void ChooseType(int row);

  QString CurrentFolder() const { return folder_; }
  QString Pattern() const { return pattern_; }
  QString Caption() const { return folder_ + kCaptionSuffix; }
  const QVector<BrowserEntry>& Entries() const { return entries_; }
  const FileIcons& Icons() const { return icons_; }

  // Selection, kept by the list on screen and read by the loads.
  const QVector<bool>& Selection() const { return selected_; }
  void SetSelection(const QVector<int>& rows);
  void SelectAll();
  int FocusedEntry() const { return focused_; }
  void SetFocusedEntry(int row) { focused_ = row; }
  // A mouse button went up over the list: the name box and the objects pane show the selection.
  void SelectionReleased();

  QString NameBox() const { return nameBox_; }
  void SetNameBox(const QString& text) { nameBox_ = text; }
  // Enter in the name box: a wildcard lists with it, an empty box lists with the type's pattern,
  // anything else names a file of the current folder to add, after which the window hides.
  void EnterInNameBox();

  QString ObjectsText() const { return objectsText_; }
  QString SizeText() const { return sizeText_; }

  bool Recursive() const { return recursive_; }
  void SetRecursive(bool on) { recursive_ = on; }
  bool VerifyFiles() const { return verify_; }
  void SetVerifyFiles(bool on) { verify_ = on; }

  // Double-click: into a folder entry, or a load of the selection for a file entry.
  void OpenFocused();
  // "Load" (Selected) and a double-click: media files through AddToPlayList, playlist files
  // through ReadPlaylistFile, folders walked when Recursive is on. A load asked for while one
  // runs is ignored.
  void LoadSelection(LoadScope scope);
  bool IsLoading() const { return loadDepth_ > 0; }
  // The text a drag out of the list carries: the focused entry's full path.
  QString DragText() const;

  // Favourites and Up One Level.
  const FavouriteFolders& Favourites() const { return favourites_; }
  void AddFavourite();
  void RemoveFavourite();
  void JumpToFavourite(int index);
  void UpOneLevel();

signals:
  // The entries, selection, panes and caption were rebuilt.
  void listed();
  void selectionChanged();
  void nameBoxChanged(const QString& text);
  void statusChanged();
  void busyChanged(bool on);
  // "C&lose", Esc and Enter with a file name hide the window.
  void hideRequested();

private:
  // Makes path the current folder and lists it; false (nothing changes) when it cannot be opened.
  bool ChangeFolder(const QString& path);
  // A folder that cannot be opened: the list shows one entry describing why.
  void ShowFolderError(const QString& path);
  void SelectDriveOf(const QString& path);
  QString FolderWithSeparator() const;
  void AddFileEntries(const QString& folderPath, float& totalBytes);
  QString TypeNameOf(const QString& fileName);
  void UpdateObjectsText();
  void LoadEntries(LoadScope scope);
  void LoadFolder(const QString& path);
  void ReportProgress();

  Services services_;
  RegistryReader registry_;
  FileIcons icons_;
  QVector<MountedVolume> drives_;
  int drive_ = -1;
  QString folder_;
  int typeRow_ = 0;
  QString pattern_;
  QString nameBox_;
  bool creating_ = false;  // the Part's IsLoading: no listing while the window is being made
  QVector<BrowserEntry> entries_;
  // The list shows why a folder could not be opened: its one entry is no file to load or drag.
  bool showsError_ = false;
  QVector<bool> selected_;
  int focused_ = -1;
  QString objectsText_;
  QString sizeText_;
  QHash<QString, QString> typeNames_;  // per listing, by extension as written
  FavouriteFolders favourites_;
  bool recursive_ = false;
  bool verify_ = false;

  // A running load: its depth, the folders on its path (against links that lead back up), the
  // folders it could not read and how many entries it took.
  int loadDepth_ = 0;
  QSet<QString> walking_;
  int unreadableFolders_ = 0;
  int loadedEntries_ = 0;
};
