#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <cstddef>

// Replacing a file the user keeps (the playlist, the settings, a song's data) so that a crash, a
// full disk or a failing device leaves the old file or the new one, never part of either: the
// content goes to a temporary file beside the target, which is written whole, flushed to the
// device (fsync) and checked, and only then renamed over the target.

struct FileSaveResult {
  bool saved = false;
  QString error;  // why not, in words the user can act on; empty when saved
};

// The system calls a save makes; tests replace them to make a write come up short or a flush fail.
struct FileWriteCalls {
  ssize_t (*write)(int fd, const void* bytes, std::size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
};
const FileWriteCalls& SystemFileWriteCalls();

// Replaces the file at path (a name as FileNameFromBytes gives it, odd bytes and all) with bytes
// as a whole, or leaves it as it was and says why. A link is followed: the file it names is
// replaced and the link stays. An existing file's permissions are kept.
FileSaveResult SaveFileAtomically(const QString& path, const QByteArray& bytes,
                                  const FileWriteCalls& calls = SystemFileWriteCalls());
