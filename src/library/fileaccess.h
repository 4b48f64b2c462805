#pragma once

#include "platform/atomicfile.h"

#include <QByteArray>
#include <QString>

// The few file operations the library's files need. Anything the user keeps is replaced whole
// (SaveFileAtomically), so a crash or a full disk leaves the old file whole.

// What reading a file found: nothing there, the whole file, or a file that could not be read.
enum class StoredFileState { Missing, Read, Unreadable };
struct StoredFile {
  StoredFileState state = StoredFileState::Missing;
  QByteArray bytes;  // the whole file, when read
  QString error;     // why it could not be read, in words the user can act on
};

// Reads a file whole. Only a regular file (or a link to one) of at most maxBytes is read: a FIFO
// or a device could block or never end, and anything larger is no file Korvel reads.
StoredFile ReadStoredFile(const QString& path, qint64 maxBytes);

// The absolute path of an existing file (not a folder) for a path as it was given: the path
// itself, or the path without the double quotes it came wrapped in; a relative path is taken from
// the folder. Empty when neither names a file.
QString ExistingFilePath(const QString& path, const QString& folder);
// The same, a relative path taken from the folder Korvel runs in.
QString ExistingFilePath(const QString& path);
