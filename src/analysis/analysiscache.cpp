#include "analysis/analysiscache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Entries of another layout are ignored and made again.
constexpr int kLayoutVersion = 1;
// An entry is a few kilobytes; anything far larger is no entry of ours.
constexpr qint64 kLargestEntryBytes = 1 << 20;

QByteArray Encode(const std::vector<std::uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()))
      .toBase64();
}

std::vector<std::uint8_t> Decode(const QJsonValue& value) {
  const QByteArray bytes = QByteArray::fromBase64(value.toString().toLatin1());
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QJsonObject ToJson(const QString& path, const FileStamp& stamp, const AnalysisResult& result) {
  QJsonObject entry;
  entry["version"] = kLayoutVersion;
  entry["path"] = path;
  entry["size"] = static_cast<double>(stamp.sizeBytes);
  entry["modified"] = static_cast<double>(stamp.modifiedMs);
  entry["tempo"] = result.tempoBpm;
  entry["firstBeat"] = result.firstBeatSeconds;
  entry["length"] = result.lengthSeconds;
  if (result.hasLoudness) {
    entry["loudness"] = result.loudnessLufs;
    entry["truePeak"] = result.truePeakDbtp;
  }
  entry["peak"] = QString::fromLatin1(Encode(result.overview.peak));
  entry["rms"] = QString::fromLatin1(Encode(result.overview.rms));
  return entry;
}

AnalysisResult FromJson(const QJsonObject& entry) {
  AnalysisResult result;
  result.tempoBpm = entry["tempo"].toDouble();
  result.firstBeatSeconds = entry["firstBeat"].toDouble();
  result.lengthSeconds = entry["length"].toDouble();
  result.hasLoudness = entry.contains("loudness");
  result.loudnessLufs = entry["loudness"].toDouble();
  result.truePeakDbtp = entry["truePeak"].toDouble();
  result.overview.peak = Decode(entry["peak"]);
  result.overview.rms = Decode(entry["rms"]);
  if (result.overview.rms.size() != result.overview.peak.size()) {
    result.overview = {};
  }
  return result;
}

}  // namespace

AnalysisCache::AnalysisCache(QString folder) : folder_(std::move(folder)) {}

std::optional<FileStamp> AnalysisCache::StampOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    return std::nullopt;
  }
  return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QString AnalysisCache::EntryPath(const QString& path) const {
  const QByteArray hash =
      QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1);
  return folder_ + "/" + QString::fromLatin1(hash.toHex()) + ".json";
}

std::optional<AnalysisResult> AnalysisCache::Load(const QString& path,
                                                  const FileStamp& stamp) const {
  QFile file(EntryPath(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > kLargestEntryBytes) {
    return std::nullopt;
  }
  const QJsonObject entry = QJsonDocument::fromJson(file.readAll()).object();
  const FileStamp stored{static_cast<qint64>(entry["size"].toDouble()),
                         static_cast<qint64>(entry["modified"].toDouble())};
  if (entry["version"].toInt() != kLayoutVersion || entry["path"].toString() != path ||
      !(stored == stamp)) {
    return std::nullopt;
  }
  return FromJson(entry);
}

FileSaveResult AnalysisCache::Store(const QString& path, const FileStamp& stamp,
                                    const AnalysisResult& result) const {
  if (!QDir().mkpath(folder_)) {
    return {false, QString("The folder %1 could not be made").arg(folder_)};
  }
  return SaveFileAtomically(
      EntryPath(path), QJsonDocument(ToJson(path, stamp, result)).toJson(QJsonDocument::Compact));
}
