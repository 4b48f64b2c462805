#pragma once

#include "platform/folderreader.h"

#include <QString>
#include <QVector>

#include <functional>
#include <set>

// What a load takes: a media file to add, or a playlist file whose songs are added.
struct LoadItem {
  QString path;
  bool playlistFile = false;
};

// An entry the user picked for a load: a file, or a folder walked when the load recurses.
struct LoadPick {
  QString path;
  bool isFolder = false;
};

// One load's walk over the picked entries of a folder, done off the user-interface thread. A
// walked folder gives its subfolders first, depth first, then its files that match the pattern,
// each in the listing's order. Every real folder is walked once for the whole load, however it is
// reached (two links to it, a bind mount); the starting folder and the folders above it count as
// walked, so a link back up the tree, or to "/", walks nothing.
class FolderWalk {
public:
  FolderWalk(QString pattern, const QString& startFolder);

  // Gives take each item in order; ends early once stopping() says so. Without recursion the
  // picked folders are left out.
  void Walk(const QVector<LoadPick>& picks, bool recursive,
            const std::function<void(LoadItem)>& take, const std::function<bool()>& stopping);
  // The folders that could not be read.
  int UnreadableFolders() const { return unreadableFolders_; }

private:
  void WalkFolder(const QString& path, const FolderIdentity& identity,
                  const std::function<void(LoadItem)>& take, const std::function<bool()>& stopping);

  QString pattern_;
  std::set<FolderIdentity> walked_;
  int unreadableFolders_ = 0;
};

// True when the name ends as a playlist file's does (PLS or M3U, in any case).
bool IsPlaylistFileName(const QString& path);
