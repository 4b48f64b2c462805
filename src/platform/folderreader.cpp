/*
 * Reads a folder's visible entries into sorted lists of subfolders and regular files, and answers
 * whether a path is a usable folder and what identifies it. ReadFolder opens the folder once and
 * looks up each entry relative to that descriptor. The errno of a failed open or stat is mapped to
 * a FolderProblem. Folders carry a device and inode identity; files carry their size and
 * modification time.
 */
#include "platform/folderreader.h"

#include "platform/localpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

FolderProblem ProblemOf(int error) {
  switch (error) {
    case 0:
      return FolderProblem::None;
    case ENOENT:
      return FolderProblem::Missing;
    case ENOTDIR:
      return FolderProblem::NotAFolder;
    default:
      // Every other error, such as EACCES or ELOOP, counts as denied.
      return FolderProblem::Denied;
  }
}

FolderIdentity IdentityOf(const struct stat& facts) {
  return {static_cast<std::uint64_t>(facts.st_dev), static_cast<std::uint64_t>(facts.st_ino)};
}

bool NameOrder(const FolderItem& a, const FolderItem& b) {
  const int folded = a.name.compare(b.name, Qt::CaseInsensitive);
  // Case decides only between otherwise equal names: "apple" comes before "Banana", and "A" comes
  // before "a" because its code is smaller.
  return folded != 0 ? folded < 0 : a.name < b.name;
}

struct CloseFolder {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

FolderContents ReadFolder(const QString& path) {
  FolderContents contents;
  const QByteArray folder = FileNameBytes(path);
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The DIR takes over fd, so closedir closes it; fd is still used below for fstatat.
  const std::unique_ptr<DIR, CloseFolder> dir(fd < 0 ? nullptr : ::fdopendir(fd));
  if (!dir) {
    contents.problem = ProblemOf(errno);
    if (fd >= 0) {
      ::close(fd);
    }
    return contents;
  }
  while (const dirent* entry = ::readdir(dir.get())) {
    if (entry->d_name[0] == '.') {
      continue;  // hidden, and the folder itself and its parent
    }
    struct stat facts {};
    // Flag 0 follows links: a link to a folder is listed as a folder, and a broken link is
    // skipped.
    if (::fstatat(fd, entry->d_name, &facts, 0) != 0) {
      continue;
    }
    FolderItem item{FileNameFromBytes(QByteArray(entry->d_name)), 0, {}, {}};
    if (S_ISDIR(facts.st_mode)) {
      item.identity = IdentityOf(facts);
      contents.folders.append(std::move(item));
    } else if (S_ISREG(facts.st_mode)) {
      item.bytes = facts.st_size;
      // Milliseconds are built from the seconds and nanoseconds of the modification time.
      item.modified = QDateTime::fromMSecsSinceEpoch(std::int64_t(facts.st_mtim.tv_sec) * 1000 +
                                                     facts.st_mtim.tv_nsec / 1000000);
      contents.files.append(std::move(item));
    }
  }
  std::sort(contents.folders.begin(), contents.folders.end(), NameOrder);
  std::sort(contents.files.begin(), contents.files.end(), NameOrder);
  return contents;
}

std::optional<FolderIdentity> IdentityOfFolder(const QString& path) {
  struct stat facts {};
  if (::stat(FileNameBytes(path).constData(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
    return std::nullopt;
  }
  return IdentityOf(facts);
}

FolderProblem ProblemOfFolder(const QString& path) {
  const QByteArray name = FileNameBytes(path);
  struct stat facts {};
  if (::stat(name.constData(), &facts) != 0) {
    return ProblemOf(errno);
  }
  if (!S_ISDIR(facts.st_mode)) {
    return FolderProblem::NotAFolder;
  }
  // A usable folder must be both readable and enterable.
  return ::access(name.constData(), R_OK | X_OK) == 0 ? FolderProblem::None : FolderProblem::Denied;
}
