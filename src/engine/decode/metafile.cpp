/*
 * Tells text metafiles apart from binary containers that share their extensions, and pulls out the
 * names of the media they list. LocalEntries decodes the text as UTF-8 and picks a parser by the
 * path's suffix: the href parser for asx, the line parser otherwise. It then keeps, in file order,
 * only the entries that LocalPathOfEntry resolves against the metafile's folder and that are
 * regular files.
 */
#include "engine/decode/metafile.h"

#include "platform/localpath.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The first bytes of the binary formats that share these extensions.
bool IsRealMediaContainer(const QByteArray& head) { return head.startsWith(".RMF"); }
bool IsAsfContainer(const QByteArray& head) {
  return head.startsWith(QByteArray::fromHex("3026b2758e66cf11"));
}

QStringList RealMediaEntries(const QString& text) {
  QStringList entries;
  // Splitting on CR or LF and skipping empty parts treats CRLF, CR and LF endings alike; lines are
  // trimmed, and nothing after a "--stop--" line counts.
  for (const QString& rawLine : text.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts)) {
    const QString line = rawLine.trimmed();
    if (line == "--stop--") {
      break;
    }
    if (!line.isEmpty() && !line.startsWith('#')) {
      entries << line;
    }
  }
  return entries;
}

QString DecodeXmlEntities(QString value) {
  value.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
  // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
  return value.replace("&amp;", "&");
}

QStringList AsxEntries(const QString& text) {
  static const QRegularExpression reference(
      R"re(<\s*(?:ref|entryref)\b[^>]*\bhref\s*=\s*(?:"([^"]*)"|'([^']*)'))re",
      QRegularExpression::CaseInsensitiveOption);
  QStringList entries;
  for (auto match = reference.globalMatch(text); match.hasNext();) {
    const auto found = match.next();
    entries << DecodeXmlEntities(found.captured(1).isEmpty() ? found.captured(2)
                                                             : found.captured(1));
  }
  return entries;
}

}  // namespace

bool IsTextMetafile(const QString& extension, const QByteArray& head) {
  // Any other extension is never a metafile, whatever its first bytes are.
  if (extension == "ram" || extension == "rmm") {
    return !IsRealMediaContainer(head);
  }
  if (extension == "asx") {
    return !IsAsfContainer(head);
  }
  return false;
}

QStringList LocalEntries(const QString& metafilePath, const QByteArray& text) {
  const QString content = QString::fromUtf8(text);
  const QString folder = QFileInfo(metafilePath).absolutePath();
  const bool isAsx = QFileInfo(metafilePath).suffix().compare("asx", Qt::CaseInsensitive) == 0;
  QStringList paths;
  for (const QString& entry : isAsx ? AsxEntries(content) : RealMediaEntries(content)) {
    const std::optional<QString> path = LocalPathOfEntry(entry, folder);
    if (path && IsRegularFile(*path)) {
      paths << *path;
    }
  }
  return paths;
}
