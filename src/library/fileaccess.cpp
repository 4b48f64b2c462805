/*
 * Reads a whole file into memory, or reports why it could not, in words the user can act on. Also
 * finds an existing regular file for a path as it was given, trying the path bare and then without
 * the double quotes wrapped around it.
 */
#include "library/fileaccess.h"

#include "platform/localpath.h"

#include <QFile>
#include <QFileInfo>

StoredFile ReadStoredFile(const QString& path, qint64 maxBytes) {
  const QFileInfo info(path);
  if (!info.exists()) {
    return {};
  }
  if (!info.isFile()) {
    return {StoredFileState::Unreadable, {}, QStringLiteral("It is not a regular file.")};
  }
  // Refused before opening, so an oversized file is never read; maxBytes >> 20 gives whole
  // megabytes, e.g. 10485760 reads as 10 MB.
  if (info.size() > maxBytes) {
    return {StoredFileState::Unreadable,
            {},
            QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20)};
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return {StoredFileState::Unreadable, {}, file.errorString()};
  }
  // Read to its end, not to the size seen above: the file may have changed in between.
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    return {StoredFileState::Unreadable, {}, file.errorString()};
  }
  // A file that grew past the limit after the size check is refused as well.
  if (bytes.size() > maxBytes) {
    return {StoredFileState::Unreadable,
            {},
            QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20)};
  }
  return {StoredFileState::Read, std::move(bytes), QString()};
}

QString ExistingFilePath(const QString& path, const QString& folder) {
  QStringList candidates{path};
  // More than two characters, so a quoted path keeps at least one character once the quotes are
  // taken off.
  if (path.size() > 2 && path.startsWith(u'"') && path.endsWith(u'"')) {
    candidates.append(path.mid(1, path.size() - 2));
  }
  for (const QString& candidate : candidates) {
    const QString absolute = AbsolutePath(candidate, folder);
    // An empty candidate is never accepted, whatever folder it would resolve against.
    if (!candidate.isEmpty() && IsRegularFile(absolute)) {
      return absolute;
    }
  }
  return QString();
}

QString ExistingFilePath(const QString& path) { return ExistingFilePath(path, CurrentFolder()); }
