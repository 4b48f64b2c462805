#pragma once

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>

// A disk that fills up: the writes of a recording take `bytesLeft` more bytes, then fail as a
// full disk does.
namespace fulldisk {

inline ssize_t bytesLeft = 0;

inline ssize_t Write(int fd, const void* bytes, std::size_t count) {
  if (bytesLeft <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const ssize_t wrote = ::write(fd, bytes, std::min<std::size_t>(count, bytesLeft));
  bytesLeft -= std::max<ssize_t>(wrote, 0);
  return wrote;
}

}  // namespace fulldisk
