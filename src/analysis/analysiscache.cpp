#include "analysis/analysiscache.h"

#include "beats/musicalkey.h"
#include "platform/audiodecoder.h"
#include "platform/localpath.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>

namespace {

// Entries of another layout are ignored and made again.
constexpr int kLayoutVersion = 3;
// Bounds no analysis oversteps: a tempo a song record holds, the loudness gate of EBU R128
// (-70 LUFS) and the loudest a clipped square wave measures, and true peaks well beyond both.
constexpr double kHighestTempoBpm = 1000;
constexpr double kQuietestLufs = -75;
constexpr double kLoudestLufs = 10;
constexpr double kLowestTruePeakDbtp = -100;
constexpr double kHighestTruePeakDbtp = 20;
// The tracker's beats may run a little past the last sound it heard.
constexpr double kBeatsPastTheEndSeconds = 2;
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

bool Within(double value, double lowest, double highest) {
  return std::isfinite(value) && value >= lowest && value <= highest;
}

// Reads from fd until its end or until `bytes` is full, which it then fits; false on an error.
bool ReadAll(int fd, QByteArray& bytes) {
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got =
        ::read(fd, bytes.data() + filled, static_cast<std::size_t>(bytes.size() - filled));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    filled += got;
  }
  bytes.truncate(filled);
  return true;
}

// The whole of a small regular file, read without following a link, waiting on a pipe or
// reading a device without end; nothing when it is anything else or larger than maxBytes.
std::optional<QByteArray> ReadSmallFile(const QString& path, qint64 maxBytes) {
  const int fd =
      ::open(FileNameBytes(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  struct stat facts {};
  std::optional<QByteArray> bytes;
  if (::fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode) && facts.st_size <= maxBytes) {
    // One byte more than allowed tells a file that grew since it was measured.
    QByteArray read(static_cast<qsizetype>(maxBytes) + 1, Qt::Uninitialized);
    if (ReadAll(fd, read) && read.size() <= maxBytes) {
      bytes = std::move(read);
    }
  }
  ::close(fd);
  return bytes;
}

std::optional<QJsonObject> ReadJson(const QString& path, qint64 maxBytes) {
  const std::optional<QByteArray> bytes = ReadSmallFile(path, maxBytes);
  if (!bytes) {
    return std::nullopt;
  }
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  if (!document.isObject()) {
    return std::nullopt;
  }
  return document.object();
}

QString Encode(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

std::optional<QByteArray> Decode(const QJsonValue& value) {
  if (!value.isString()) {
    return std::nullopt;
  }
  auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return std::nullopt;
  }
  return *decoded;
}

QString EncodeLevels(const std::vector<std::uint8_t>& levels) {
  return Encode(QByteArray(reinterpret_cast<const char*>(levels.data()),
                           static_cast<qsizetype>(levels.size())));
}

// A column of the overview; nothing when it is not one.
std::optional<std::vector<std::uint8_t>> DecodeLevels(const QJsonValue& value) {
  const std::optional<QByteArray> bytes = Decode(value);
  if (!bytes || bytes->size() > WaveformOverview::kColumns) {
    return std::nullopt;
  }
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// What names one version of one file: its path's bytes and its stamp.
void PutFile(QJsonObject& json, const QString& path, const FileStamp& stamp) {
  json["path"] = Encode(FileNameBytes(path));
  json["size"] = static_cast<double>(stamp.sizeBytes);
  json["modified"] = static_cast<double>(stamp.modifiedMs);
}

bool NamesFile(const QJsonObject& json, const QString& path, const FileStamp& stamp) {
  return Decode(json["path"]) == FileNameBytes(path) &&
         json["size"].toDouble(-1) == static_cast<double>(stamp.sizeBytes) &&
         json["modified"].toDouble(-1) == static_cast<double>(stamp.modifiedMs);
}

QString EncodeBeats(const std::vector<double>& beats) {
  QByteArray bytes;
  QDataStream stream(&bytes, QIODevice::WriteOnly);
  stream.setByteOrder(QDataStream::LittleEndian);
  for (const double beat : beats) {
    stream << beat;
  }
  return Encode(bytes);
}

std::optional<std::vector<double>> DecodeBeats(const QJsonValue& value) {
  const std::optional<QByteArray> bytes = Decode(value);
  if (!bytes || bytes->size() % sizeof(double) != 0) {
    return std::nullopt;
  }
  std::vector<double> beats(static_cast<std::size_t>(bytes->size()) / sizeof(double));
  QDataStream stream(*bytes);
  stream.setByteOrder(QDataStream::LittleEndian);
  for (double& beat : beats) {
    stream >> beat;
  }
  return beats;
}

// The detailed waveform, its peaks then its levels, compressed: a song's sound repeats.
QString EncodeDetail(const WaveformDetail& detail) {
  QByteArray bytes(reinterpret_cast<const char*>(detail.peak.data()),
                   static_cast<qsizetype>(detail.peak.size()));
  bytes.append(reinterpret_cast<const char*>(detail.rms.data()),
               static_cast<qsizetype>(detail.rms.size()));
  return Encode(qCompress(bytes));
}

// The detailed waveform of a song of `lengthSeconds`: one column for each started 1/150 s.
std::optional<WaveformDetail> DecodeDetail(const QJsonValue& value, double lengthSeconds) {
  const std::optional<QByteArray> compressed = Decode(value);
  if (!compressed || compressed->size() < 4 || !Within(lengthSeconds, 0, kMaxSoundSeconds)) {
    return std::nullopt;
  }
  // The size it unpacks to comes first, big-endian: it is checked before anything is made of it.
  const auto header = reinterpret_cast<const unsigned char*>(compressed->constData());
  const quint32 unpacked = (quint32{header[0]} << 24) | (quint32{header[1]} << 16) |
                           (quint32{header[2]} << 8) | quint32{header[3]};
  const double columns = lengthSeconds * WaveformDetail::kColumnsPerSecond;
  if (unpacked % 2 != 0 || std::fabs(unpacked / 2.0 - columns) > 1) {
    return std::nullopt;
  }
  const QByteArray bytes = unpacked == 0 ? QByteArray() : qUncompress(*compressed);
  if (bytes.size() != static_cast<qsizetype>(unpacked)) {
    return std::nullopt;
  }
  WaveformDetail detail;
  const auto half = static_cast<std::ptrdiff_t>(unpacked / 2);
  detail.peak.assign(bytes.begin(), bytes.begin() + half);
  detail.rms.assign(bytes.begin() + half, bytes.end());
  return detail;
}

void PutGrid(QJsonObject& entry, const BeatGrid& grid) {
  if (!grid.Valid()) {
    return;
  }
  QJsonObject json;
  json["anchor"] = grid.anchorSeconds;
  json["downbeat"] = grid.downbeatOffset;
  if (!grid.Steady()) {
    json["beats"] = EncodeBeats(grid.beats);
  }
  entry["grid"] = json;
}

// The grid of an entry whose tempo is `bpm`: none when the tempo is 0; nothing when it is not
// one.
std::optional<BeatGrid> TakeGrid(const QJsonObject& entry, double bpm) {
  BeatGrid grid;
  if (bpm == 0 && !entry.contains("grid")) {
    return grid;
  }
  const QJsonObject json = entry["grid"].toObject();
  grid.bpm = bpm;
  grid.anchorSeconds = json["anchor"].toDouble(kNotANumber);
  grid.downbeatOffset = json["downbeat"].toInt(-1);
  if (json.contains("beats")) {
    std::optional<std::vector<double>> beats = DecodeBeats(json["beats"]);
    if (!beats || beats->size() < 2) {
      return std::nullopt;
    }
    grid.beats = std::move(*beats);
  }
  return grid;
}

void PutResult(QJsonObject& entry, const AnalysisResult& result) {
  entry["tempo"] = result.tempoBpm;
  entry["firstBeat"] = result.firstBeatSeconds;
  PutGrid(entry, result.grid);
  entry["key"] = result.key;
  entry["length"] = result.lengthSeconds;
  if (result.hasLoudness) {
    entry["loudness"] = result.loudnessLufs;
    entry["truePeak"] = result.truePeakDbtp;
  }
  entry["peak"] = EncodeLevels(result.overview.peak);
  entry["rms"] = EncodeLevels(result.overview.rms);
}

// A grid as the analysis lays it: a tempo a song record holds, its beats in order within the
// song, its bars starting on one of a bar's beats.
bool PlausibleGrid(const BeatGrid& grid, double lengthSeconds) {
  if (grid.bpm == 0) {
    return true;
  }
  const double lastSeconds = lengthSeconds + kBeatsPastTheEndSeconds;
  bool beats = Within(grid.anchorSeconds, 0, lastSeconds);
  for (std::size_t i = 0; beats && i < grid.beats.size(); ++i) {
    beats = Within(grid.beats[i], i == 0 ? 0 : grid.beats[i - 1], lastSeconds) &&
            (i == 0 || grid.beats[i] > grid.beats[i - 1]);
  }
  return beats && grid.Valid() && (grid.Steady() || grid.anchorSeconds == grid.beats.front()) &&
         grid.downbeatOffset >= 0 && grid.downbeatOffset < BeatGrid::kBeatsPerBar;
}

bool Plausible(const AnalysisResult& result) {
  const bool tempo =
      result.tempoBpm == 0 || (result.tempoBpm > 0 && Within(result.tempoBpm, 0, kHighestTempoBpm));
  const bool length = Within(result.lengthSeconds, 0, static_cast<double>(kMaxSoundSeconds)) &&
                      Within(result.firstBeatSeconds, 0, result.lengthSeconds);
  const bool loudness = !result.hasLoudness ||
                        (Within(result.loudnessLufs, kQuietestLufs, kLoudestLufs) &&
                         Within(result.truePeakDbtp, kLowestTruePeakDbtp, kHighestTruePeakDbtp));
  const bool key = result.key == kNoKey || IsKey(result.key);
  return tempo && length && loudness && key && PlausibleGrid(result.grid, result.lengthSeconds) &&
         result.overview.peak.size() == result.overview.rms.size();
}

// The result an entry holds; nothing when any of it is missing or out of bounds.
std::optional<AnalysisResult> TakeResult(const QJsonObject& entry) {
  AnalysisResult result;
  result.tempoBpm = entry["tempo"].toDouble(kNotANumber);
  result.firstBeatSeconds = entry["firstBeat"].toDouble(kNotANumber);
  result.key = entry["key"].toInt(-1);
  result.lengthSeconds = entry["length"].toDouble(kNotANumber);
  result.hasLoudness = entry.contains("loudness");
  if (result.hasLoudness) {
    result.loudnessLufs = entry["loudness"].toDouble(kNotANumber);
    result.truePeakDbtp = entry["truePeak"].toDouble(kNotANumber);
  }
  auto grid = TakeGrid(entry, result.tempoBpm);
  auto peak = DecodeLevels(entry["peak"]);
  auto rms = DecodeLevels(entry["rms"]);
  if (!grid || !peak || !rms) {
    return std::nullopt;
  }
  result.grid = std::move(*grid);
  result.overview.peak = std::move(*peak);
  result.overview.rms = std::move(*rms);
  if (!Plausible(result)) {
    return std::nullopt;
  }
  return result;
}

}  // namespace

AnalysisCache::AnalysisCache(QString folder, int analyserVersion)
    : folder_(std::move(folder)), analyserVersion_(analyserVersion) {}

std::optional<FileStamp> AnalysisCache::StampOf(const QString& path) {
  struct stat facts {};
  if (path.isEmpty() || ::stat(FileNameBytes(path).constData(), &facts) != 0 ||
      !S_ISREG(facts.st_mode)) {
    return std::nullopt;
  }
  const qint64 modifiedMs =
      static_cast<qint64>(facts.st_mtim.tv_sec) * 1000 + facts.st_mtim.tv_nsec / 1000000;
  return FileStamp{static_cast<qint64>(facts.st_size), modifiedMs};
}

QString AnalysisCache::EntryPath(const QString& path) const {
  // The name's own bytes: a name that is not UTF-8 must not share a hash with another.
  const QByteArray hash = QCryptographicHash::hash(FileNameBytes(path), QCryptographicHash::Sha1);
  return folder_ + "/" + QString::fromLatin1(hash.toHex()) + ".json";
}

QString AnalysisCache::DetailPath(const QString& path) const {
  return EntryPath(path).chopped(5) + ".detail";
}

QJsonObject AnalysisCache::Header(const QString& path, const FileStamp& stamp) const {
  QJsonObject json;
  json["version"] = kLayoutVersion;
  json["analyser"] = analyserVersion_;
  PutFile(json, path, stamp);
  return json;
}

bool AnalysisCache::MadeFrom(const QJsonObject& json, const QString& path,
                             const FileStamp& stamp) const {
  return json["version"].toInt() == kLayoutVersion &&
         json["analyser"].toInt() == analyserVersion_ && NamesFile(json, path, stamp);
}

QString AnalysisCache::MarkPath() const { return folder_ + "/decoding.mark"; }

std::optional<CacheEntry> AnalysisCache::Load(const QString& path, const FileStamp& stamp,
                                              Detail detail) const {
  const std::optional<QJsonObject> entry = ReadJson(EntryPath(path), kLargestEntryBytes);
  if (!entry || !MadeFrom(*entry, path, stamp)) {
    return std::nullopt;
  }
  if ((*entry)["endedKorvel"].toBool()) {
    return CacheEntry{CacheEntry::Kind::EndedKorvel, {}};
  }
  std::optional<AnalysisResult> result = TakeResult(*entry);
  if (!result) {
    return std::nullopt;
  }
  if (detail == Detail::Read) {
    const std::optional<QJsonObject> file = ReadJson(DetailPath(path), kLargestDetailBytes);
    std::optional<WaveformDetail> waveform =
        file && MadeFrom(*file, path, stamp)
            ? DecodeDetail((*file)["detail"], result->lengthSeconds)
            : std::nullopt;
    if (!waveform) {
      return std::nullopt;
    }
    result->detail = std::move(*waveform);
  }
  return CacheEntry{CacheEntry::Kind::Analysed, std::move(*result)};
}

FileSaveResult AnalysisCache::Store(const QString& path, const FileStamp& stamp,
                                    const AnalysisResult& result) const {
  // The detailed waveform first: an entry is never without one.
  QJsonObject detail = Header(path, stamp);
  detail["detail"] = EncodeDetail(result.detail);
  const FileSaveResult savedDetail =
      Write(DetailPath(path), QJsonDocument(detail).toJson(QJsonDocument::Compact));
  if (!savedDetail.saved) {
    return savedDetail;
  }
  QJsonObject entry = Header(path, stamp);
  PutResult(entry, result);
  return Write(EntryPath(path), QJsonDocument(entry).toJson(QJsonDocument::Compact));
}

void AnalysisCache::MarkDecoding(const QString& path, const FileStamp& stamp) const {
  QJsonObject mark;
  PutFile(mark, path, stamp);
  // Without a mark the song is decoded all the same; only a crash in it goes unnoticed.
  (void)Write(MarkPath(), QJsonDocument(mark).toJson(QJsonDocument::Compact));
}

void AnalysisCache::ClearDecodingMark() const {
  (void)::unlink(FileNameBytes(MarkPath()).constData());
}

std::optional<QString> AnalysisCache::TakeSurvivingMark() const {
  const std::optional<QJsonObject> mark = ReadJson(MarkPath(), kLargestEntryBytes);
  ClearDecodingMark();
  const std::optional<QByteArray> pathBytes = mark ? Decode((*mark)["path"]) : std::nullopt;
  if (!pathBytes || pathBytes->isEmpty()) {
    return std::nullopt;
  }
  QJsonObject entry = *mark;
  entry["version"] = kLayoutVersion;
  entry["analyser"] = analyserVersion_;
  entry["endedKorvel"] = true;
  const QString path = FileNameFromBytes(*pathBytes);
  (void)Write(EntryPath(path), QJsonDocument(entry).toJson(QJsonDocument::Compact));
  return path;
}

FileSaveResult AnalysisCache::Write(const QString& target, const QByteArray& bytes) const {
  if (!QDir().mkpath(folder_)) {
    return {false, QString("The folder %1 could not be made").arg(folder_)};
  }
  const QByteArray name = FileNameBytes(target);
  const QByteArray temporary = name + ".part";
  // A link or a pipe left in the temporary's place is neither followed nor waited on.
  const int fd = ::open(temporary.constData(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    return {false, qt_error_string(errno)};
  }
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {false, file.errorString()};
  }
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  const QString error = file.errorString();
  file.close();
  // The rename replaces whatever had the entry's name, a link included, never what it names.
  if (!written || ::rename(temporary.constData(), name.constData()) != 0) {
    const QString cause = written ? qt_error_string(errno) : error;
    ::unlink(temporary.constData());
    return {false, cause};
  }
  return {true, QString()};
}
