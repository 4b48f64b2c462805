#include "platform/localpath.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

QString AbsolutePath(const QString& path, const QString& folder) {
  return path.startsWith(u'/') ? path : QDir::cleanPath(folder + u'/' + path);
}

std::optional<QString> LocalPathOfEntry(const QString& entry, const QString& folder) {
  // "C:\Music\a.mp3" from a Windows playlist or "Live: 1999.mp3" are no URLs; "http://..." is.
  static const QRegularExpression kRemoteUrl(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  QString path = entry;
  if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
    QUrl url(entry);
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
      url.setHost(QString());
    }
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
      return std::nullopt;
    }
    path = url.toLocalFile();
  } else if (kRemoteUrl.match(entry).hasMatch()) {
    return std::nullopt;
  }
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return AbsolutePath(path, folder);
}
