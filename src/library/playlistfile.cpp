#include "library/playlistfile.h"

#include "library/fileaccess.h"
#include "library/textlines.h"
#include "platform/localpath.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool IsPls(const QStringList& lines, const QString& playlistPath) {
  const auto firstUsed = std::find_if(
      lines.begin(), lines.end(), [](const QString& line) { return !line.trimmed().isEmpty(); });
  const bool header =
      firstUsed != lines.end() &&
      firstUsed->trimmed().compare(QLatin1String("[playlist]"), Qt::CaseInsensitive) == 0;
  return header || playlistPath.endsWith(QLatin1String("pls"), Qt::CaseInsensitive);
}

// "File7=..." gives 7 and the value; other lines give nothing.
std::optional<std::pair<qulonglong, QString>> PlsFileEntry(const QString& line) {
  const qsizetype equals = line.indexOf(u'=');
  if (equals < 0) {
    return std::nullopt;
  }
  const QString key = line.left(equals).trimmed();
  if (!key.startsWith(QLatin1String("file"), Qt::CaseInsensitive)) {
    return std::nullopt;
  }
  bool numbered = false;
  const qulonglong number = key.mid(4).toULongLong(&numbered);
  if (!numbered) {
    return std::nullopt;
  }
  return std::make_pair(number, line.mid(equals + 1).trimmed());
}

bool IsQuoted(const QString& entry) {
  return entry.size() >= 2 && entry.startsWith(u'"') && entry.endsWith(u'"');
}

// A path some programs write in double quotes, without them; inside the quotes every character
// counts, blanks too.
QString Unquoted(const QString& entry) {
  return IsQuoted(entry) ? entry.mid(1, entry.size() - 2) : entry;
}

// A path as a PLS value that reads back as itself: in quotes when it has blanks at either end or
// quotes around it, which the reader would take away.
QString PlsValue(const QString& path) {
  return path != path.trimmed() || IsQuoted(path) ? u'"' + path + u'"' : path;
}

// An entry whose bytes are not UTF-8 is the name of a file as its bytes (as Korvel writes it)
// when such a file exists, and otherwise text from Windows (Windows-1252).
QString EntryText(const QString& entry, const QString& folder) {
  const QByteArray bytes = FileNameBytes(entry);
  if (bytes == entry.toUtf8()) {
    return entry;
  }
  const std::optional<QString> asBytes = LocalPathOfEntry(entry, folder);
  return asBytes && IsRegularFile(*asBytes) ? entry : DecodeLine(bytes);
}

QStringList PlsEntries(const QStringList& lines) {
  std::vector<std::pair<qulonglong, QString>> entries;
  for (const QString& line : lines) {
    if (auto entry = PlsFileEntry(line)) {
      entries.push_back(std::move(*entry));
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList values;
  for (auto& entry : entries) {
    values.append(std::move(entry.second));
  }
  return values;
}

QStringList M3uEntries(const QStringList& lines) {
  QStringList values;
  for (const QString& line : lines) {
    // Other programs indent their lines, comments too.
    const QString entry = line.trimmed();
    if (!entry.isEmpty() && !entry.startsWith(u'#')) {
      values.append(entry);
    }
  }
  return values;
}

}  // namespace

QByteArray FormatPls(const QStringList& paths) {
  QStringList lines{QStringLiteral("[playlist]")};
  for (qsizetype row = 0; row < paths.size(); ++row) {
    lines.append(QLatin1String("File") + QString::number(row + 1) + u'=' + PlsValue(paths[row]));
  }
  lines.append(QStringLiteral("NumberOfEntries=%1").arg(paths.size()));
  return EncodeFileNameLines(lines);
}

QStringList ParsePlaylistFile(const QByteArray& content, const QString& playlistPath) {
  QStringList lines;
  for (QByteArrayView line : SplitLines(WithoutByteOrderMark(content))) {
    lines.append(FileNameFromBytes(line.toByteArray()));
  }
  const QStringList entries = IsPls(lines, playlistPath) ? PlsEntries(lines) : M3uEntries(lines);
  const QString folder = QFileInfo(playlistPath).absolutePath();
  QStringList paths;
  for (const QString& entry : entries) {
    if (std::optional<QString> path =
            LocalPathOfEntry(EntryText(Unquoted(entry), folder), folder)) {
      paths.append(*path);
    }
  }
  return paths;
}
