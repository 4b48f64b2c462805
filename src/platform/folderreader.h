#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>
#include <utility>

// Folders as Linux lists them, every name kept byte for byte (as FileNameFromBytes gives it):
// QDir leaves out a name that is not valid UTF-8 without a word.

// What a folder is on disk, whatever way it was reached: its device and inode. Two links to one
// folder, or a bind mount of it, give the same identity.
using FolderIdentity = std::pair<std::uint64_t, std::uint64_t>;

// Why a folder could not be read.
enum class FolderProblem { None, Missing, NotAFolder, Denied };

struct FolderItem {
  QString name;
  std::int64_t bytes = 0;   // files only
  QDateTime modified;       // files only
  FolderIdentity identity;  // folders only
};

struct FolderContents {
  FolderProblem problem = FolderProblem::None;
  // Subfolders and regular files, links followed, each in name order without regard to case.
  // Hidden names (a leading dot), broken links and other kinds of entry are left out.
  QVector<FolderItem> folders;
  QVector<FolderItem> files;
};

// Reads the folder at path. Slow on a slow disk or mount: call it off the user-interface thread.
FolderContents ReadFolder(const QString& path);

// The identity of the folder at path, links followed; nothing when it is no readable folder.
std::optional<FolderIdentity> IdentityOfFolder(const QString& path);

// Why the folder at path could not be opened now; None when it can be.
FolderProblem ProblemOfFolder(const QString& path);
