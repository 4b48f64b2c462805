#pragma once

#include "browser/browserentry.h"
#include "browser/favouritefolders.h"
#include "browser/fileicons.h"
#include "browser/folderwalk.h"
#include "browser/registryreader.h"
#include "library/songlibrary.h"
#include "platform/folderreader.h"
#include "platform/mountedvolumes.h"
#include "platform/workerthreads.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class PlaylistDisplay;
class PreferencesStore;
class UserMessages;

// Which entries a load takes.
enum class LoadScope { Selected, All };

// The media browser's logic: the drives, the current folder and its listing, the file type or
// typed wildcard, the selection and the name box, the favourites, and loading what is picked into
// the playlist. frmBrowser shows it and forwards the user's input; nothing here needs a window.
//
// Every read of the disk (the drives, a folder's listing, a load's walk) runs on a worker thread
// and its result is shown when it arrives, so a slow disk or a hung mount never freezes the
// window; IsBusy() tells when one is under way.
//
// Lifecycle: made with the window (Create restores LastDir and lists it), lives while the window
// is shown or hidden, and writes LastDir when it is destroyed with the window; a listing or load
// still running then is stopped.
class MediaBrowser : public QObject {
  Q_OBJECT
public:
  static constexpr char kCaptionSuffix[] = " - Media Files Browser";
  // Where the drives come from; it may wait on a mount, so it is called on a worker thread.
  using DriveSource = std::function<QVector<MountedVolume>()>;

  struct Services {
    PreferencesStore& store;
    SongLibrary& library;
    PlaylistDisplay* playlist;  // the playlist on screen, whose columns a load fits; may be absent
    const FileTypeRegistry& registry;
    IconImages& images;
    UserMessages& messages;
  };

  MediaBrowser(const Services& services, DriveSource drives, QObject* parent = nullptr);
  ~MediaBrowser() override;

  // The window's creation: the type list on its first row, the drives, and the drive and folder
  // of LastDir (the home folder for the default "c:\" or a folder that is gone) with its first
  // listing, once they are read.
  void Create();

  // Reads the current folder again and rebuilds the entry list with the current pattern:
  // subfolders, then the matching files, the first entry selected; updates the panes and the
  // caption when the listing arrives.
  void ListFolder();
  // The window became active within the program: the listing is refreshed (not during a load).
  void Activated();
  // True while the drives, a listing or a load are being read.
  bool IsBusy() const { return listing_ != nullptr || IsLoading(); }

  const QVector<MountedVolume>& Drives() const { return drives_; }
  int SelectedDrive() const { return drive_; }
  // Lists the drive's root; the drive already shown changes nothing, unless the list shows why a
  // folder could not be opened.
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
  // through ReadPlaylistFile, folders walked when Recursive is on (see FolderWalk). The walk
  // runs on a worker; the status shows how many entries were taken as they arrive. Once the song
  // table is full nothing more is added, and the end of the load says how many files were left
  // out. A load asked for while one runs is ignored.
  void LoadSelection(LoadScope scope);
  bool IsLoading() const { return load_ != nullptr; }
  // "Stop" and Esc during a load: what the walk has not given yet is not loaded.
  void StopLoad();
  // The text a drag out of the list carries: the focused entry's full path.
  QString DragText() const;

  // Favourites and Up One Level.
  const FavouriteFolders& Favourites() const { return favourites_; }
  void AddFavourite();
  void RemoveFavourite();
  void JumpToFavourite(int index);
  void UpOneLevel();

signals:
  // The drives were read.
  void drivesChanged();
  // The entries, selection, panes and caption were rebuilt.
  void listed();
  void selectionChanged();
  void nameBoxChanged(const QString& text);
  void statusChanged();
  void busyChanged(bool on);
  void loadingChanged(bool on);
  // "C&lose", Esc and Enter with a file name hide the window.
  void hideRequested();

private:
  // What a listing job read: the folder (LastDir's fallback when that could not be opened), its
  // contents and, at creation, the drives.
  struct Listed {
    QString folder;
    FolderContents contents;
    std::optional<QVector<MountedVolume>> drives;
  };
  enum class Fallback { None, HomeFolder };
  // Reads path on a worker and shows it when it arrives, as the current folder; a folder that
  // cannot be opened shows why and leaves the current folder as it is. A listing still under way
  // is dropped.
  void StartListing(const QString& path, Fallback fallback, DriveSource drives = {});
  void ShowListed(const Listed& listed);
  void ShowEntries(const FolderContents& contents);
  // A folder that cannot be opened: the list shows one entry describing why.
  void ShowFolderError(const QString& path, FolderProblem problem);
  void SelectDriveOf(const QString& path);
  QString FolderWithSeparator() const;
  void AddFileEntries(const QVector<FolderItem>& files, float& totalBytes);
  QString TypeNameOf(const QString& fileName);
  void UpdateObjectsText();
  void TakeLoaded(const QVector<LoadItem>& items);
  void FinishLoad(int unreadableFolders);
  void SetBusy();

  Services services_;
  DriveSource readDrives_;
  RegistryReader registry_;
  FileIcons icons_;
  QVector<MountedVolume> drives_;
  int drive_ = -1;
  QString folder_;
  int typeRow_ = 0;
  QString pattern_;
  QString nameBox_;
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

  // A running load: how many entries it took, and how many files the full song table left out.
  int loadedEntries_ = 0;
  int leftOut_ = 0;
  // Gathers the names refused for their line breaks into one notice at the load's end.
  std::optional<SongLibrary::OneRefusalNotice> refusalNotice_;
  bool busy_ = false;

  // Declared after the state its jobs' results go to: the jobs are stopped before that is gone.
  WorkerThreads workers_{this, "korvel-browser"};
  std::shared_ptr<WorkerJob> listing_;
  std::shared_ptr<WorkerJob> load_;
};
