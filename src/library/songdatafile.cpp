#include "library/songdatafile.h"

#include "library/textconversion.h"
#include "library/textlines.h"
#include "platform/localpath.h"
#include "platform/serverplayer.h"

#include <QCryptographicHash>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A data file is a few hundred bytes; a larger file is not read, so a stray huge one costs nothing.
constexpr qint64 kMaxDataFileBytes = 1 << 20;
constexpr char kCueSeparator = '\xFF';
constexpr int kFixedLines = 9;

// A number in decimal with "." as the decimal point, no more than the given significant digits,
// no trailing zeros of a fraction and no decimal point for a whole number.
QString Decimal(double value, int significantDigits) {
  if (!std::isfinite(value) || value == 0) {
    return QStringLiteral("0");  // also turns -0 into 0
  }
  return QString::number(value, 'g', significantDigits);
}

// " 1999 ", "-3000 ", " .5 ", "-.5 ": the sign's place holds a space for a positive number, and a
// fraction between -1 and 1 has no digit before its point.
QString NumberLine(double value, int significantDigits) {
  QString text = Decimal(value, significantDigits);
  if (text.startsWith(u'-')) {
    text.remove(0, 1);
    if (text.startsWith(QLatin1String("0."))) {
      text.remove(0, 1);
    }
    return u'-' + text + u' ';
  }
  if (text.startsWith(QLatin1String("0."))) {
    text.remove(0, 1);
  }
  return u' ' + text + u' ';
}

QString OneLine(const QString& text) {
  QString line = text;
  line.replace(QLatin1String("\r\n"), QLatin1String(" "));
  line.replace(u'\r', u' ');
  line.replace(u'\n', u' ');
  return line;
}

bool SlotInUse(const SongRecord& record, int slot) {
  return record.CueTime[slot] != 0 || !record.CueDesc[slot].isEmpty();
}

// A whole number from a number line; nothing when it does not fit the field.
template <typename T>
bool ReadWhole(QByteArrayView line, T& field) {
  const double rounded = std::nearbyint(LeadingNumber(DecodeLine(line)));
  if (rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max()) {
    return false;
  }
  field = static_cast<T>(rounded);
  return true;
}

void ReadNumberLines(const QList<QByteArrayView>& lines, SongRecord& record) {
  auto number = [&lines](int line) { return LeadingNumber(DecodeLine(lines[line])); };
  const int count = static_cast<int>(lines.size());
  if (count > 4) {
    ReadWhole(lines[4], record.Year);
  }
  if (count > 5) {
    const auto bpm = static_cast<float>(number(5));
    record.BPM = std::isfinite(bpm) ? bpm : 0.0f;
  }
  if (count > 6 && ReadWhole(lines[6], record.Volume)) {
    // A volume the players would refuse (an edited or foreign file) would stop a deck's load
    // half way; the nearest volume they take keeps the song playable.
    record.Volume =
        std::clamp(record.Volume, ServerPlayer::kSilentVolume, ServerPlayer::kFullVolume);
  }
  if (count > 7) {
    record.PunchIn = number(7);
  }
  if (count > 8) {
    record.PunchOut = number(8);
  }
}

void ReadCueLine(QByteArrayView line, QString& description, double& time) {
  const qsizetype separator = line.indexOf(kCueSeparator);
  time = LeadingNumber(DecodeLine(line.first(separator)));
  QByteArrayView rest = line.sliced(separator + 1);
  const qsizetype further = rest.indexOf(kCueSeparator);
  description = DecodeLine(further >= 0 ? rest.first(further) : rest);
}

}  // namespace

QString SongDataFile::PathFor(const QString& name) const {
  return folder_ + u'/' + name + QLatin1String(".dat");
}

bool SongDataFile::Exists(const QString& name) const { return QFileInfo(PathFor(name)).isFile(); }

QSet<QString> SongDataFile::ListNames() const {
  QSet<QString> names;
  // Files and links to files, as Exists counts them; ".dat" itself belongs to the empty base name.
  // Only the exact lower-case extension: "x.DAT" is another file, which Read would not find.
  const QStringList files = QDir(folder_).entryList(
      {QStringLiteral("*.dat")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive);
  for (const QString& file : files) {
    names.insert(file.chopped(4));
  }
  return names;
}

std::optional<QString> SongDataFile::StoredName(const QString& filePath,
                                                const QSet<QString>* listed) const {
  for (const QString& name : {OwnSongDataName(filePath), SharedSongDataName(filePath)}) {
    if (listed ? listed->contains(name) : Exists(name)) {
      return name;
    }
  }
  return std::nullopt;
}

bool SongDataFile::Read(const QString& name, SongRecord& record) const {
  const StoredFile content = ReadStoredFile(PathFor(name), kMaxDataFileBytes);
  if (content.state != StoredFileState::Read) {
    return false;
  }
  ParseSongData(content.bytes, record);
  return true;
}

FileSaveResult SongDataFile::Write(const SongRecord& record) const {
  if (!QDir().mkpath(folder_)) {
    return {false, QStringLiteral("The folder %1 cannot be created.").arg(folder_)};
  }
  return SaveFileAtomically(PathFor(OwnSongDataName(record.FilePath)), FormatSongData(record));
}

QString SongBaseName(const QString& filePath) {
  // The odd bytes of a name that is not UTF-8 stand in it as lone surrogates, which a file name
  // of the Data folder cannot hold; the hash of the own name tells such names apart.
  QString fileName = filePath.mid(filePath.lastIndexOf(u'/') + 1);
  for (qsizetype at = 0; at < fileName.size(); ++at) {
    const bool paired = fileName[at].isHighSurrogate() && at + 1 < fileName.size() &&
                        fileName[at + 1].isLowSurrogate();
    if (paired) {
      ++at;
    } else if (fileName[at].isSurrogate()) {
      fileName[at] = u'?';
    }
  }
  const qsizetype dot = fileName.lastIndexOf(u'.');
  return dot < 0 ? QString() : fileName.left(dot).toLower();
}

QString OwnSongDataName(const QString& filePath) {
  const QByteArray hash =
      QCryptographicHash::hash(FileNameBytes(filePath), QCryptographicHash::Sha1).toHex();
  return SongBaseName(filePath) + u'.' + QString::fromLatin1(hash.left(8));
}

QString SharedSongDataName(const QString& filePath) { return SongBaseName(filePath); }

QByteArray FormatSongData(const SongRecord& record) {
  QStringList lines{OneLine(record.Title),          OneLine(record.Artist),
                    OneLine(record.Album),          OneLine(record.Genre),
                    NumberLine(record.Year, 15),    NumberLine(record.BPM, 7),
                    NumberLine(record.Volume, 15),  NumberLine(record.PunchIn, 15),
                    NumberLine(record.PunchOut, 15)};
  QByteArray bytes = EncodeLines(lines);
  // Cue points are read back by their order: an empty slot before one in use is written as an
  // empty cue line ("0\xFF"), so a hot cue keeps its number.
  int slotsWritten = 0;
  for (int slot = 0; slot < SongRecord::kCuePoints; ++slot) {
    if (SlotInUse(record, slot)) {
      slotsWritten = slot + 1;
    }
  }
  for (int slot = 0; slot < slotsWritten; ++slot) {
    bytes += Decimal(record.CueTime[slot], 15).toUtf8();
    bytes += kCueSeparator;
    bytes += OneLine(record.CueDesc[slot]).toUtf8();
    bytes += "\r\n";
  }
  QString comments = record.Comments;
  comments.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  comments.replace(u'\r', u'\n');
  return bytes + EncodeLines(comments.split(u'\n'));
}

void ParseSongData(const QByteArray& content, SongRecord& record) {
  const QList<QByteArrayView> lines = SplitLines(content);
  const int count = static_cast<int>(lines.size());
  QString* texts[] = {&record.Title, &record.Artist, &record.Album, &record.Genre};
  for (int line = 0; line < 4 && line < count; ++line) {
    *texts[line] = DecodeLine(lines[line]);
  }
  ReadNumberLines(lines, record);

  int line = kFixedLines;
  for (int slot = 0; line < count && lines[line].contains(kCueSeparator); ++line, ++slot) {
    if (slot < SongRecord::kCuePoints) {
      ReadCueLine(lines[line], record.CueDesc[slot], record.CueTime[slot]);
    }
  }
  QStringList comments;
  for (; line < count; ++line) {
    comments.append(DecodeLine(lines[line]));
  }
  record.Comments = comments.join(u'\n');
}
