#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>

// A disk that fills up: the writes of a recording take `bytesLeft` more bytes, then fail as a
// full disk does. Writing over bytes a file already has takes no more room, as on a real disk.
namespace fulldisk {

inline ssize_t bytesLeft = 0;

inline ssize_t Write(int fd, const void* bytes, std::size_t count) {
  struct stat status {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (::fstat(fd, &status) == 0 && at >= 0 && at + static_cast<off_t>(count) <= status.st_size) {
    return ::write(fd, bytes, count);
  }
  if (bytesLeft <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t wrote = ::write(fd, bytes, std::min<std::size_t>(count, bytesLeft));
  bytesLeft -= std::max<ssize_t>(wrote, 0);
  return wrote;
}

}  // namespace fulldisk
