#include "platform/atomicfile.h"

#include "platform/localpath.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

FileSaveResult Failed(int cause) { return {false, qt_error_string(cause)}; }

// The file a save replaces: the target itself, or the file a link at the target names.
QByteArray ReplacedFile(const QByteArray& target) {
  struct stat facts {};
  if (::lstat(target.constData(), &facts) != 0 || !S_ISLNK(facts.st_mode)) {
    return target;
  }
  const std::unique_ptr<char, decltype(&std::free)> resolved(
      ::realpath(target.constData(), nullptr), &std::free);
  return resolved ? QByteArray(resolved.get()) : target;
}

QByteArray FolderOf(const QByteArray& file) {
  const qsizetype slash = file.lastIndexOf('/');
  return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : file.left(slash);
}

// A new file beside the target under a name of its own; -1 with errno when none could be made.
int CreateTemporary(const QByteArray& target, QByteArray& name) {
  constexpr int kTries = 16;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    name = target + ".korvel-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
    // 0666 less the umask, as any new file of the user's; O_EXCL never reuses another's file.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Writes every byte; a write that stops short without an error counts as a full device.
int WriteWhole(int fd, const QByteArray& bytes, const FileWriteCalls& calls) {
  const char* next = bytes.constData();
  std::size_t left = static_cast<std::size_t>(bytes.size());
  while (left > 0) {
    const ssize_t written = calls.write(fd, next, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return errno;
    }
    if (written == 0) {
      return ENOSPC;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Fills, flushes and closes the temporary file; the error number of the first step that failed.
int FillTemporary(int fd, const QByteArray& target, const QByteArray& bytes,
                  const FileWriteCalls& calls) {
  struct stat old {};
  if (::stat(target.constData(), &old) == 0) {
    (void)::fchmod(fd, old.st_mode & 07777);  // best effort: a file of another owner keeps ours
  }
  int cause = WriteWhole(fd, bytes, calls);
  if (cause == 0 && calls.fsync(fd) != 0) {
    cause = errno;
  }
  if (::close(fd) != 0 && cause == 0) {
    cause = errno;
  }
  return cause;
}

}  // namespace

const FileWriteCalls& SystemFileWriteCalls() {
  static const FileWriteCalls kSystem{::write, ::fsync, ::rename};
  return kSystem;
}

FileSaveResult SaveFileAtomically(const QString& path, const QByteArray& bytes,
                                  const FileWriteCalls& calls) {
  const QByteArray target = ReplacedFile(FileNameBytes(path));
  QByteArray temporary;
  const int fd = CreateTemporary(target, temporary);
  if (fd < 0) {
    return Failed(errno);
  }
  int cause = FillTemporary(fd, target, bytes, calls);
  if (cause == 0 && calls.rename(temporary.constData(), target.constData()) != 0) {
    cause = errno;
  }
  if (cause != 0) {
    ::unlink(temporary.constData());
    return Failed(cause);
  }
  // The rename itself lasts only once the folder is flushed; the content is whole either way.
  const int folder = ::open(FolderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    (void)::close(folder);
  }
  return {true, QString()};
}
