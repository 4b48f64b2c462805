/*
 * Tests AnalysisCache, which keeps one analysis result per song, tied to the path's raw bytes, the
 * file's size and modification time, and an analyser number. Each test gets a fresh temporary
 * folder holding a five-byte song and the cache folder. Cache() builds a new AnalysisCache on
 * every call, so each load goes through a different instance from the store that wrote the entry.
 * Beyond round trips, the tests check four things: entries that are damaged or replaced are
 * refused, the detailed waveform file beside an entry is read only on request, a store replaces a
 * link rather than writing through it, and a decoding mark left by an ended run marks its song.
 */
#include "analysis/analysiscache.h"
#include "platform/localpath.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// The analyser number the entries are tied to; its neighbours, one up and one down, act as a
// different analysis.
constexpr int kAnalyser = 7;

// Every field is set, including the loudness, the overview and a full detail picture, so a round
// trip that drops or rounds any field fails the equality checks.
AnalysisResult SomeResult() {
  AnalysisResult result;
  result.tempoBpm = 128;
  result.firstBeatSeconds = 0.25;
  result.grid.bpm = 128;
  result.grid.anchorSeconds = 0.25;
  result.grid.downbeatOffset = 3;
  result.key = 22;
  result.lengthSeconds = 200;
  result.detail.peak.assign(200 * WaveformDetail::kColumnsPerSecond, 0);
  result.detail.rms.assign(200 * WaveformDetail::kColumnsPerSecond, 0);
  for (std::size_t column = 0; column < result.detail.peak.size(); ++column) {
    // Peak and rms get different patterns wrapped into a byte, so swapped arrays show: column 40
    // gives a peak of 280 mod 256 = 24 and an rms of 120.
    result.detail.peak[column] = static_cast<std::uint8_t>(column * 7);
    result.detail.rms[column] = static_cast<std::uint8_t>(column * 3);
  }
  // With hasLoudness set, the entry must also carry a true peak; the bad-entry case that removes
  // truePeak relies on this.
  result.hasLoudness = true;
  result.loudnessLufs = -9.5;
  result.truePeakDbtp = -0.3;
  result.overview.peak = {10, 200, 255};
  result.overview.rms = {5, 100, 180};
  return result;
}

// The members initialise in declaration order, so folder_ exists before song_ writes its file into
// it.
class AnalysisCacheTest : public ::testing::Test {
protected:
  QString Folder() const { return folder_.filePath("cache"); }
  AnalysisCache Cache(int analyser = kAnalyser) const { return AnalysisCache(Folder(), analyser); }
  // The one entry the cache holds.
  QString EntryFile() const {
    // AllEntries rather than files only, so a folder or special file named like an entry is
    // counted too, and a second entry of any kind fails the count.
    const QStringList entries = QDir(Folder()).entryList({"*.json"}, QDir::AllEntries);
    EXPECT_EQ(entries.size(), 1) << entries.join(", ").toStdString();
    // An empty path when nothing matched, so the test goes on to fail on its own checks instead of
    // indexing an empty list.
    return entries.isEmpty() ? QString() : Folder() + "/" + entries.first();
  }

  QTemporaryDir folder_;
  const QString song_ = WriteTestFile(folder_.filePath("song.mp3"), "sound");
};

TEST_F(AnalysisCacheTest, KeepsAResultForOneVersionOfOneFileMadeByOneAnalysis) {
  // Dereferenced without a check because song_ always exists here.
  const FileStamp stamp = *AnalysisCache::StampOf(song_);
  ASSERT_TRUE(Cache().Store(song_, stamp, SomeResult()).saved);
  const std::optional<CacheEntry> entry = Cache().Load(song_, stamp);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, CacheEntry::Kind::Analysed);
  EXPECT_EQ(entry->result, SomeResult());

  // Each half of the stamp is moved by one on its own, so a load must match both size and time
  // exactly.
  EXPECT_FALSE(Cache().Load(song_, FileStamp{stamp.sizeBytes + 1, stamp.modifiedMs}));
  EXPECT_FALSE(Cache().Load(song_, FileStamp{stamp.sizeBytes, stamp.modifiedMs + 1}));
  // A better analysis makes its own results for songs analysed before.
  EXPECT_FALSE(Cache(kAnalyser + 1).Load(song_, stamp));
  // No stamp for a path that does not exist, nor for a folder, so neither can be stored or looked
  // up.
  EXPECT_FALSE(AnalysisCache::StampOf(folder_.filePath("missing.mp3")));
  EXPECT_FALSE(AnalysisCache::StampOf(folder_.path()));
}

TEST_F(AnalysisCacheTest, ANameThatIsNotUtf8IsKeptByItsBytes) {
  // Bytes that are not valid UTF-8, written with the POSIX open() so that no name conversion by Qt
  // comes between the test and the file.
  const QByteArray nameBytes = QFile::encodeName(folder_.path()) + "/caf\xe9 d\xe9j\xe0.mp3";
  const int fd = ::open(nameBytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "sound", 5), 5);
  ::close(fd);
  // A name that still reaches the file written above, as the stamp check below asserts.
  const QString latin1Song = FileNameFromBytes(nameBytes);
  // Another file whose name reads the same once the odd bytes are replaced.
  const QString lookalike = WriteTestFile(QString::fromUtf8(nameBytes), "sound");

  const std::optional<FileStamp> stamp = AnalysisCache::StampOf(latin1Song);
  ASSERT_TRUE(stamp);
  ASSERT_TRUE(Cache().Store(latin1Song, *stamp, SomeResult()).saved);
  ASSERT_TRUE(Cache().Load(latin1Song, *stamp));
  EXPECT_EQ(Cache().Load(latin1Song, *stamp)->result, SomeResult());
  // The lookalike has the same content and its own valid stamp yet misses, so the entry is tied to
  // the name's bytes, not to its readable form.
  EXPECT_FALSE(Cache().Load(lookalike, *AnalysisCache::StampOf(lookalike)));
  // The entry's name is the hex SHA-1 of the raw path bytes, so a path in any encoding gives a
  // fixed-length name of hex digits.
  EXPECT_EQ(
      QFileInfo(EntryFile()).completeBaseName(),
      QString::fromLatin1(QCryptographicHash::hash(nameBytes, QCryptographicHash::Sha1).toHex()));
}

// An entry as it is found in the folder, changed one way.
struct BadEntry {
  const char* what;
  std::function<void(QJsonObject& entry)> change;  // of the entry's content, when it is JSON
  std::function<void(const QByteArray& entryFile)> replace;  // of the file itself otherwise
};

// Gives each case in the table below a one-line way to overwrite a key.
void Set(QJsonObject& entry, const char* key, const QJsonValue& value) { entry[key] = value; }

TEST_F(AnalysisCacheTest, AnEntryThatCannotBeTrustedIsNoEntry) {
  // Makes a replace step that swaps the entry for a symbolic link; a relative target resolves from
  // the cache folder, so ../good.json names the copy of a good entry kept beside that folder.
  const auto link = [](const char* target) {
    return [target](const QByteArray& file) {
      ASSERT_EQ(::unlink(file.constData()), 0);
      ASSERT_EQ(::symlink(target, file.constData()), 0);
    };
  };
  // Base64 of it goes into both peak and rms, so only the count of columns is wrong, not the
  // agreement between the two.
  const QByteArray thousandAndOne(1001, 'x');
  // The cases span the file's kind, its size, whether it parses, the keys that tie it to a file
  // and an analysis, and the range of each value; each one must make Load return nothing rather
  // than a doubtful result.
  const std::vector<BadEntry> cases = {
      {"a link to an endless device", {}, link("/dev/zero")},
      {"a link to a good entry elsewhere", {}, link("../good.json")},
      {"a pipe",
       {},
       [](const QByteArray& file) {
         ASSERT_EQ(::unlink(file.constData()), 0);
         ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
       }},
      {"a folder",
       {},
       [](const QByteArray& file) {
         ASSERT_EQ(::unlink(file.constData()), 0);
         ASSERT_EQ(::mkdir(file.constData(), 0700), 0);
       }},
      {"far too large",
       {},
       [](const QByteArray& file) {
         QFile entry(QString::fromUtf8(file));
         ASSERT_TRUE(entry.open(QIODevice::Append));
         // Spaces after the JSON keep it parseable while pushing the file past kLargestEntryBytes,
         // whatever the entry's own length, so the size alone has to refuse it.
         entry.write(QByteArray(AnalysisCache::kLargestEntryBytes, ' '));
       }},
      {"no JSON",
       {},
       [](const QByteArray& file) { WriteTestFile(QString::fromUtf8(file), "tempo=128"); }},
      {"of another layout", [](QJsonObject& e) { Set(e, "version", 1); }, {}},
      {"made by another analysis", [](QJsonObject& e) { Set(e, "analyser", kAnalyser - 1); }, {}},
      {"of another file", [](QJsonObject& e) { Set(e, "path", "L290aGVyLm1wMw=="); }, {}},
      {"with no path", [](QJsonObject& e) { e.remove("path"); }, {}},
      {"with no stamp", [](QJsonObject& e) { e.remove("modified"); }, {}},
      {"with a tempo beyond any song's", [](QJsonObject& e) { Set(e, "tempo", 1e9); }, {}},
      {"with a negative tempo", [](QJsonObject& e) { Set(e, "tempo", -120); }, {}},
      {"with a tempo in words", [](QJsonObject& e) { Set(e, "tempo", "fast"); }, {}},
      {"with no tempo", [](QJsonObject& e) { e.remove("tempo"); }, {}},
      {"with a negative length", [](QJsonObject& e) { Set(e, "length", -1); }, {}},
      {"with a length of years", [](QJsonObject& e) { Set(e, "length", 1e9); }, {}},
      {"with a first beat after the end", [](QJsonObject& e) { Set(e, "firstBeat", 300); }, {}},
      {"with a first beat before the start", [](QJsonObject& e) { Set(e, "firstBeat", -1); }, {}},
      {"louder than any sound", [](QJsonObject& e) { Set(e, "loudness", 500); }, {}},
      {"quieter than the loudness gate", [](QJsonObject& e) { Set(e, "loudness", -1e300); }, {}},
      {"with a true peak beyond any sound", [](QJsonObject& e) { Set(e, "truePeak", 1e6); }, {}},
      {"with a loudness and no true peak", [](QJsonObject& e) { e.remove("truePeak"); }, {}},
      {"with peaks that are not base64", [](QJsonObject& e) { Set(e, "peak", "#*!"); }, {}},
      {"with more columns than a picture has",
       [&](QJsonObject& e) {
         Set(e, "peak", QString::fromLatin1(thousandAndOne.toBase64()));
         Set(e, "rms", QString::fromLatin1(thousandAndOne.toBase64()));
       },
       {}},
      {"with fewer levels than peaks", [](QJsonObject& e) { Set(e, "rms", "AAE="); }, {}},
      {"with no picture", [](QJsonObject& e) { e.remove("peak"); }, {}},
  };
  const FileStamp stamp = *AnalysisCache::StampOf(song_);
  for (const BadEntry& bad : cases) {
    SCOPED_TRACE(bad.what);
    // Every case starts from an empty folder and a freshly stored good entry, so one case's damage
    // cannot carry into the next.
    QDir(Folder()).removeRecursively();
    ASSERT_TRUE(Cache().Store(song_, stamp, SomeResult()).saved);
    const QString file = EntryFile();
    // The first case's copy is kept for all the later ones; QFile::copy refuses to overwrite an
    // existing file, so the exists check accepts it from the second case on.
    ASSERT_TRUE(QFile::copy(file, Folder() + "/../good.json") ||
                QFile::exists(Folder() + "/../good.json"));
    // The entry loads before it is damaged, so the miss at the end comes from the change alone.
    ASSERT_TRUE(Cache().Load(song_, stamp));
    if (bad.change) {
      // Reads the stored JSON, edits one key and writes it back, leaving every other key as
      // stored.
      QJsonObject entry = QJsonDocument::fromJson(ReadTestFile(file)).object();
      bad.change(entry);
      WriteTestFile(file, QJsonDocument(entry).toJson());
    } else {
      // The replace steps call POSIX functions, so they get the path as raw bytes.
      bad.replace(QFile::encodeName(file));
    }
    EXPECT_FALSE(Cache().Load(song_, stamp));
  }
}

// The detailed waveform, beside the entry, is read only when asked for, and trusted no more.
TEST_F(AnalysisCacheTest, ADetailedWaveformIsReadOnlyWhenWantedAndOnlyWhenItFits) {
  const FileStamp stamp = *AnalysisCache::StampOf(song_);
  ASSERT_TRUE(Cache().Store(song_, stamp, SomeResult()).saved);
  // Detail::Left loads the entry without its detail file: the detail stays empty while the
  // overview still comes from the entry itself.
  const std::optional<CacheEntry> withoutDetail =
      Cache().Load(song_, stamp, AnalysisCache::Detail::Left);
  ASSERT_TRUE(withoutDetail);
  EXPECT_TRUE(withoutDetail->result.detail.peak.empty());
  EXPECT_EQ(withoutDetail->result.overview, SomeResult().overview);

  // The detail file sits beside the entry under the same base name, with the five-character
  // ".json" swapped for ".detail".
  const QString detailFile = EntryFile().chopped(5) + ".detail";
  const QByteArray good = ReadTestFile(detailFile);
  const QJsonObject goodJson = QJsonDocument::fromJson(good).object();
  // A detail file equal to the good one except for one key.
  const auto changed = [&goodJson](const char* key, const QJsonValue& value) {
    QJsonObject json = goodJson;
    json[key] = value;
    return QJsonDocument(json).toJson();
  };
  // The compressed columns claim a size first (4 bytes, big-endian): two columns of a second's
  // 150 bytes each, a song of 200 s's 60000, or four thousand million.
  const auto claiming = [&changed](QByteArray header, const QByteArray& rest) {
    // The header is prefixed to the body and the whole is base64-encoded, as the detail key holds
    // it.
    return changed("detail", QString::fromLatin1((header + rest).toBase64()));
  };
  // In "of a shorter song", qCompress output with its own 4-byte length dropped is real compressed
  // data under a claimed size that does not match the song; the other two claim sizes that the
  // body cannot hold.
  const struct {
    const char* what;
    QByteArray content;  // empty: no file
  } cases[] = {
      {"missing", {}},
      {"not JSON", "columns"},
      {"of another file", changed("path", "L290aGVyLm1wMw==")},
      {"made by another analysis", changed("analyser", kAnalyser + 1)},
      {"not base64", changed("detail", "#*!")},
      {"of a shorter song", claiming(QByteArray::fromHex("0000012c"), qCompress("x").mid(4))},
      {"claiming more than it holds", claiming(QByteArray::fromHex("0000ea60"), "garbage")},
      {"claiming a huge size", claiming(QByteArray::fromHex("ffffffff"), "garbage")},
  };
  // Each bad or missing detail file must fail the default load, which wants the detail, while a
  // Left load still succeeds: a bad detail file spoils only the loads that read it.
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.what);
    // Clears the previous case's file first, so an empty content leaves the file missing.
    QFile::remove(detailFile);
    if (!bad.content.isEmpty()) {
      WriteTestFile(detailFile, bad.content);
    }
    EXPECT_FALSE(Cache().Load(song_, stamp));
    EXPECT_TRUE(Cache().Load(song_, stamp, AnalysisCache::Detail::Left));
  }
  // With the original bytes back, the detail loads again and equals the stored one, so the
  // failures above came from the content alone.
  WriteTestFile(detailFile, good);
  EXPECT_EQ(Cache().Load(song_, stamp)->result.detail, SomeResult().detail);
}

TEST_F(AnalysisCacheTest, AStoreReplacesAnEntryThatIsALinkNotWhatItNames) {
  const FileStamp stamp = *AnalysisCache::StampOf(song_);
  ASSERT_TRUE(Cache().Store(song_, stamp, SomeResult()).saved);
  const QString file = EntryFile();
  // A file outside the cache that would be overwritten if a store wrote through the link put in
  // the entry's place.
  const QString elsewhere = WriteTestFile(folder_.filePath("precious.txt"), "keep me");
  ASSERT_TRUE(QFile::remove(file));
  ASSERT_TRUE(QFile::link(elsewhere, file));
  ASSERT_TRUE(Cache().Store(song_, stamp, SomeResult()).saved);
  // The outside file keeps its content and the entry path is no longer a link, so the store
  // replaced the link itself.
  EXPECT_EQ(ReadTestFile(elsewhere), "keep me");
  EXPECT_FALSE(QFileInfo(file).isSymLink());
  EXPECT_TRUE(Cache().Load(song_, stamp));
}

TEST_F(AnalysisCacheTest, AMarkThatSurvivesKeepsItsSongFromBeingDecodedWhileUnchanged) {
  const FileStamp stamp = *AnalysisCache::StampOf(song_);
  // No run left a mark yet, so there is nothing to take.
  EXPECT_FALSE(Cache().TakeSurvivingMark());

  // A mark cleared after decoding, the normal path, leaves nothing behind.
  Cache().MarkDecoding(song_, stamp);
  Cache().ClearDecodingMark();
  EXPECT_FALSE(Cache().TakeSurvivingMark());

  // A mark that is not cleared stands for a run that ended while decoding; taking it returns its
  // song once and then nothing.
  Cache().MarkDecoding(song_, stamp);
  EXPECT_EQ(Cache().TakeSurvivingMark(), song_);
  EXPECT_FALSE(Cache().TakeSurvivingMark());
  // After the mark is taken, the song loads as EndedKorvel for that stamp, so it is skipped rather
  // than decoded again.
  const std::optional<CacheEntry> entry = Cache().Load(song_, stamp);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, CacheEntry::Kind::EndedKorvel);
  // A new version of the file is tried again.
  EXPECT_FALSE(Cache().Load(song_, FileStamp{stamp.sizeBytes + 1, stamp.modifiedMs}));
}

}  // namespace
