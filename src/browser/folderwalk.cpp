/*
 * Walks a load's picks on a worker. The constructor seeds walked_ with the start folder, its
 * ancestors and "/". Walk passes picked files straight on and descends into picked folders.
 * WalkFolder skips any folder identity already in walked_, which ends loops made by links.
 */
#include "browser/folderwalk.h"

#include "browser/filepattern.h"

#include <QDir>

FolderWalk::FolderWalk(QString pattern, const QString& startFolder) : pattern_(std::move(pattern)) {
  // For "/music/rock" this marks "/music/rock" and then "/music"; a slash at position 0 ends the
  // loop, and "/" is added below.
  for (QString folder = QDir::cleanPath(startFolder);;) {
    if (const std::optional<FolderIdentity> identity = IdentityOfFolder(folder)) {
      walked_.insert(*identity);
    }
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash <= 0) {
      break;
    }
    folder.truncate(slash);
  }
  if (const std::optional<FolderIdentity> root = IdentityOfFolder("/")) {
    walked_.insert(*root);
  }
}

void FolderWalk::Walk(const QVector<LoadPick>& picks, bool recursive,
                      const std::function<void(LoadItem)>& take,
                      const std::function<bool()>& stopping) {
  for (const LoadPick& pick : picks) {
    if (stopping()) {
      return;
    }
    if (!pick.isFolder) {
      // Picked files go on whatever the pattern says; only files found inside walked folders are
      // filtered.
      take({pick.path, IsPlaylistFileName(pick.path)});
    } else if (recursive) {
      const std::optional<FolderIdentity> identity = IdentityOfFolder(pick.path);
      if (identity) {
        WalkFolder(pick.path, *identity, take, stopping);
      } else {
        ++unreadableFolders_;
      }
    }
  }
}

void FolderWalk::WalkFolder(const QString& path, const FolderIdentity& identity,
                            const std::function<void(LoadItem)>& take,
                            const std::function<bool()>& stopping) {
  // insert fails for an identity already seen, so each real folder is read at most once per load.
  if (!walked_.insert(identity).second) {
    return;
  }
  const FolderContents contents = ReadFolder(path);
  if (contents.problem != FolderProblem::None) {
    ++unreadableFolders_;
    return;
  }
  const QString prefix = path.endsWith(u'/') ? path : path + u'/';
  for (const FolderItem& folder : contents.folders) {
    if (stopping()) {
      return;
    }
    WalkFolder(prefix + folder.name, folder.identity, take, stopping);
  }
  for (const FolderItem& file : contents.files) {
    if (stopping()) {
      return;
    }
    if (MatchesPattern(file.name, pattern_)) {
      const QString filePath = prefix + file.name;
      take({filePath, IsPlaylistFileName(filePath)});
    }
  }
}

bool IsPlaylistFileName(const QString& path) {
  // Only the last three characters are compared, lower-cased.
  const QString tail = path.right(3).toLower();
  return tail == "pls" || tail == "m3u";
}
