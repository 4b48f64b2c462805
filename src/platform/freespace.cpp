/*
 * Asks statvfs about the file system holding the folder, naming the folder by its raw name bytes.
 */
#include "platform/freespace.h"

#include "platform/localpath.h"

#include <sys/statvfs.h>

std::optional<std::uint64_t> SystemFreeSpace(const QString& folder) {
  struct statvfs status {};
  if (::statvfs(FileNameBytes(folder).constData(), &status) != 0) {
    return std::nullopt;
  }
  // Free blocks open to unprivileged users, times the fragment size.
  return static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
}
