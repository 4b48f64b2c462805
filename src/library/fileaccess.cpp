#include "library/fileaccess.h"

#include "platform/localpath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

FileSaveResult SaveFileAtomically(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return {false, file.errorString()};
  }
  // commit() alone would keep a file that was written only in part (a full disk cuts a write
  // short without an error), so the whole content must be out before it may replace the old file.
  errno = 0;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    const int cause = errno;
    file.cancelWriting();
    return {false, cause != 0 ? qt_error_string(cause) : file.errorString()};
  }
  if (!file.commit()) {
    return {false, file.errorString()};
  }
  return {true, QString()};
}

std::optional<QByteArray> ReadFileHead(const QString& path, qint64 maxBytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  // A file read as far as its size claims; one that reports no size (a pipe, a /proc entry) is
  // read in pieces up to the limit.
  QByteArray bytes;
  if (file.size() > 0) {
    bytes = file.read(qMin(maxBytes, file.size()));
  } else {
    constexpr qint64 kPiece = 64 * 1024;
    while (bytes.size() < maxBytes) {
      const QByteArray piece = file.read(qMin(kPiece, maxBytes - bytes.size()));
      if (piece.isEmpty()) {
        break;
      }
      bytes += piece;
    }
  }
  if (file.error() != QFileDevice::NoError) {
    return std::nullopt;
  }
  return bytes;
}

QString ExistingFilePath(const QString& path, const QString& folder) {
  QStringList candidates{path};
  if (path.size() > 2 && path.startsWith(u'"') && path.endsWith(u'"')) {
    candidates.append(path.mid(1, path.size() - 2));
  }
  for (const QString& candidate : candidates) {
    const QString absolute = AbsolutePath(candidate, folder);
    if (!candidate.isEmpty() && QFileInfo(absolute).isFile()) {
      return absolute;
    }
  }
  return QString();
}

QString ExistingFilePath(const QString& path) { return ExistingFilePath(path, QDir::currentPath()); }
