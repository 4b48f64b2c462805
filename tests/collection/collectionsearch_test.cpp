/*
 * Tests CollectionDatabase searches over five fixture songs with tempo and key data. Each
 * parameterized case parses a query and compares the sorted titles found. Further tests cover
 * sorting with a page limit, missing songs, play counts and a damaged database file.
 */
#include "collection/collectiondatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace {

constexpr int kAMinor = 22;   // 8A
constexpr int kEMinor = 17;   // 9A, one step round the wheel
constexpr int kCMajor = 1;    // 8B, the relative key
constexpr int kFsMinor = 19;  // 11A, far away

// One fixture row: tags for CollectionSong, plus tempo and key for RecordAnalysis.
struct FixtureSong {
  const char* file;
  const char* title;
  const char* artist;
  const char* album;
  const char* genre;
  const char* comment;
  double bpm;
  int key;
};

// A small collection where each search syntax finds some songs and misses others.
const FixtureSong kSongs[] = {
    {"/music/one.mp3", "One More Time", "Daft Punk", "Discovery", "House", "", 123, kAMinor},
    {"/music/aero.mp3", "Aerodynamic", "Daft Punk", "Discovery", "House", "instrumental", 125,
     kEMinor},
    {"/music/strobe.flac", "Strobe", "deadmau5", "For Lack of a Better Name", "Progressive",
     "radio edit", 128, kCMajor},
    {"/music/halftime.mp3", "Halftime", "DJ Ox", "Slow", "Dubstep", "", 70, kFsMinor},
    {"/music/rock/Go.ogg", "Go", "Jo", "Ox Tales", "Rock", "", 0, 0},
};

class CollectionSearchTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    ASSERT_TRUE(
        database_.Open(folder_.filePath("c.sqlite"), CollectionDatabase::Access::ReadWrite).opened);
    std::vector<CollectionSong> songs;
    for (const FixtureSong& s : kSongs) {
      CollectionSong song;
      song.path = QString::fromUtf8(s.file);
      song.title = QString::fromUtf8(s.title);
      song.artist = QString::fromUtf8(s.artist);
      song.album = QString::fromUtf8(s.album);
      song.genre = QString::fromUtf8(s.genre);
      song.comment = QString::fromUtf8(s.comment);
      songs.push_back(song);
    }
    // Analysis can be recorded only after the songs are written, because it is looked up by path.
    ASSERT_TRUE(database_.Write(songs, 1000));
    for (const FixtureSong& s : kSongs) {
      ASSERT_TRUE(database_.RecordAnalysis(QString::fromUtf8(s.file), s.bpm, s.key, -9.0, 0));
    }
  }

  QStringList Titles(const char* text) {
    CollectionSearch search;
    search.query = SearchQuery::Parse(QString::fromUtf8(text));
    const CollectionAnswer answer = database_.Search(search);
    EXPECT_FALSE(answer.failed) << database_.LastError().toStdString();
    QStringList titles;
    for (const CollectionRow& row : answer.rows) {
      titles.append(row.title);
    }
    // Sorted so that comparisons do not depend on the database's row order.
    titles.sort();
    return titles;
  }

  QTemporaryDir folder_;
  CollectionDatabase database_;
};

struct SearchCase {
  const char* text;
  QStringList titles;  // sorted
};

class CollectionSearchSyntax : public CollectionSearchTest,
                               public testing::WithParamInterface<SearchCase> {};

TEST_P(CollectionSearchSyntax, FindsWhatTheQueryNames) {
  EXPECT_EQ(Titles(GetParam().text), GetParam().titles) << GetParam().text;
}

// For ~bpm:68: 68 ± 6% is about 63.9 to 72.1, which takes Halftime at 70. Its double, 136 ± 6%, is
// about 127.8 to 144.2, which takes Strobe at 128.
INSTANTIATE_TEST_SUITE_P(
    Queries, CollectionSearchSyntax,
    testing::Values(SearchCase{"", {"Aerodynamic", "Go", "Halftime", "One More Time", "Strobe"}},
                    // Anywhere in a field, case aside, words in any order.
                    SearchCase{"punk daft", {"Aerodynamic", "One More Time"}},
                    SearchCase{"DYNAM", {"Aerodynamic"}},
                    SearchCase{"instrumental", {"Aerodynamic"}},     // comment
                    SearchCase{"strobe.flac", {"Strobe"}},           // file name
                    SearchCase{"progressive", {"Strobe"}},           // genre
                    SearchCase{"\"more time\"", {"One More Time"}},  // phrase
                    SearchCase{"\"time more\"", {}},
                    SearchCase{"artist:punk", {"Aerodynamic", "One More Time"}},
                    SearchCase{"rock", {"Go"}},  // its genre; the folder is no field
                    SearchCase{"title:discovery", {}},
                    SearchCase{"album:discovery -title:one", {"Aerodynamic"}},
                    SearchCase{"-daft", {"Go", "Halftime", "Strobe"}},
                    SearchCase{"-\"radio edit\" -daft", {"Go", "Halftime"}},
                    // Words under three letters: beside a longer word, anywhere in its songs'
                    // fields; on their own, at the start of a title or an artist.
                    SearchCase{"ox halftime", {"Halftime"}}, SearchCase{"time ox", {"Halftime"}},
                    SearchCase{"time -ox", {"One More Time"}}, SearchCase{"st", {"Strobe"}},
                    SearchCase{"DE", {"Strobe"}},  // deadmau5
                    SearchCase{"dj", {"Halftime"}}, SearchCase{"artist:jo", {"Go"}},
                    SearchCase{"-go", {"Aerodynamic", "Halftime", "One More Time", "Strobe"}},
                    SearchCase{"100%", {}},
                    // Tempo and key.
                    SearchCase{"bpm:120-125", {"Aerodynamic", "One More Time"}},
                    SearchCase{"bpm:125", {"Aerodynamic", "One More Time"}},  // 122.5 to 127.5
                    SearchCase{"bpm:140", {}}, SearchCase{"~bpm:140", {"Halftime"}},  // half of 140
                    SearchCase{"~bpm:68", {"Halftime", "Strobe"}},  // 68 within 6 %, and its double
                    SearchCase{"key:8A", {"One More Time"}},
                    SearchCase{"key:Am", {"One More Time"}},
                    SearchCase{"~key:8A", {"Aerodynamic", "One More Time", "Strobe"}},
                    SearchCase{"house ~key:8B bpm:120-124", {"One More Time"}}));

TEST_F(CollectionSearchTest, SortsInTheDatabaseAndCountsBeyondThePage) {
  CollectionSearch search;
  search.sort = CollectionSort::Tempo;
  search.descending = true;
  search.limit = 2;
  const CollectionAnswer answer = database_.Search(search);
  ASSERT_EQ(answer.rows.size(), 2u);
  EXPECT_EQ(answer.rows[0].title, "Strobe");
  // Tempo descending with a limit of 2 gives Strobe (128), then Aerodynamic (125). CountMatches
  // still counts all 5 songs, beyond the page.
  EXPECT_EQ(answer.rows[1].title, "Aerodynamic");
  EXPECT_EQ(database_.CountMatches(search.query), 5);
}

TEST_F(CollectionSearchTest, MissingSongsAreNotFound) {
  const QHash<QString, KnownFile> known = database_.FilesUnder({"/music/rock"});
  ASSERT_EQ(known.size(), 1);
  // FilesUnder finds Go by its folder; MarkMissing then takes it out of search results.
  ASSERT_TRUE(database_.MarkMissing({known.begin()->id}));
  EXPECT_EQ(Titles("go"), QStringList());
}

TEST_F(CollectionSearchTest, PlaysCountAndDateTheSong) {
  ASSERT_TRUE(database_.RecordPlay("/music/one.mp3", 5000));
  ASSERT_TRUE(database_.RecordPlay("/music/one.mp3", 6000));
  // Recording a play for an unknown path fails.
  EXPECT_FALSE(database_.RecordPlay("/music/unknown.mp3", 6000));
  const std::optional<CollectionRow> row = database_.Find("/music/one.mp3");
  ASSERT_TRUE(row);
  // Two plays are counted, and the later time is kept.
  EXPECT_EQ(row->playCount, 2);
  EXPECT_EQ(row->lastPlayedSecs, 6000);
}

TEST(CollectionDatabase, DamagedFileIsSetAsideAndMadeAgain) {
  QTemporaryDir folder;
  const QString path = folder.filePath("collection.sqlite");
  QFile damaged(path);
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // A valid SQLite header followed by filler: 15 + 1 + 4000 = 4016 bytes.
  damaged.write(QByteArray("SQLite format 3").append('\0').append(QByteArray(4000, 'x')));
  damaged.close();

  CollectionDatabase database;
  const CollectionDatabase::OpenOutcome outcome =
      database.Open(path, CollectionDatabase::Access::ReadWrite);
  ASSERT_TRUE(outcome.opened) << outcome.problem.toStdString();
  EXPECT_FALSE(outcome.problem.isEmpty());
  EXPECT_TRUE(outcome.setAsideAs.startsWith(path + ".damaged-"))
      << outcome.setAsideAs.toStdString();
  // The damaged file is kept whole under its new name, and a new empty database takes its place.
  EXPECT_EQ(QFile(outcome.setAsideAs).size(), 4016);
  EXPECT_EQ(database.SongCount(), 0);
  CollectionSong song;
  song.path = "/m/a.mp3";
  ASSERT_TRUE(database.Write({song}, 1));
  EXPECT_EQ(database.SongCount(), 1);
}

}  // namespace
