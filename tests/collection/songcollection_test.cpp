/*
 * Drives a SongCollection over a temporary folder that holds one music file and a database path.
 * It checks recovery from a damaged database, that overlapping searches answer only the newest
 * query, and how PlayCounter counts a play. SetUp builds song_ from the canonical music path, and
 * Row looks the song up by that path. Start has to come before any other use, because it blocks
 * until scanFinished. Row opens a separate read-only connection to see what the collection has
 * written.
 */
#include "collection/songcollection.h"

#include "collection/playcounter.h"
#include "deck/decks.h"
#include "library/songtable.h"
#include "support/fakeserverplayer.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class SongCollectionTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    QDir().mkpath(folder_.filePath("music"));
    music_ = QDir(folder_.filePath("music")).canonicalPath();
    song_ = WriteTestFile(music_ + "/song.mp3", "sound");
  }

  QString DatabasePath() const { return folder_.filePath("collection.sqlite"); }

  // Starts the collection and waits for its first scan.
  void Start(SongCollection& collection) {
    bool scanned = false;
    // The lambda captures scanned by reference; Start does not return until WaitFor sees it set,
    // so the connection never outlives the flag it writes.
    QObject::connect(&collection, &SongCollection::scanFinished, [&] { scanned = true; });
    collection.Start({music_});
    ASSERT_TRUE(WaitFor([&] { return scanned; }));
  }

  // Empty when the database has no row for song_.
  std::optional<CollectionRow> Row() {
    CollectionDatabase database;
    EXPECT_TRUE(database.Open(DatabasePath(), CollectionDatabase::Access::ReadOnly).opened);
    return database.Find(song_);
  }

  QTemporaryDir folder_;
  QString music_;
  QString song_;
};

TEST_F(SongCollectionTest, DamagedDatabaseIsSetAsideRebuiltAndTold) {
  // 5000 bytes of 'k' stand where the database should be, so the collection has to set the file
  // aside and build a new database.
  WriteTestFile(DatabasePath(), QByteArray(5000, 'k'));
  SongCollection collection(DatabasePath(), folder_.filePath("Data"));
  QStringList notices;
  QObject::connect(&collection, &SongCollection::notice,
                   [&](const QString& text) { notices.append(text); });
  Start(collection);
  // Exactly one notice is sent, and it says the file was set aside.
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices[0].contains("set aside")) << notices[0].toStdString();
  const QStringList aside =
      QDir(folder_.path()).entryList({"collection.sqlite.damaged-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  // The set-aside copy keeps all 5000 bytes. The row found afterwards shows that the rebuilt
  // database was scanned into.
  EXPECT_EQ(QFile(folder_.filePath(aside[0])).size(), 5000);
  EXPECT_TRUE(Row());
}

TEST_F(SongCollectionTest, SearchesAnswerTheNewestQuery) {
  SongCollection collection(DatabasePath(), folder_.filePath("Data"));
  Start(collection);
  std::vector<CollectionAnswer> answers;
  QObject::connect(&collection, &SongCollection::searchAnswered,
                   [&](const CollectionAnswer& answer) { answers.push_back(answer); });
  // Five searches go in back to back without waiting, so the earlier ones may still be pending
  // when the later ones arrive.
  for (const char* text : {"s", "so", "son", "song", "nothing"}) {
    CollectionSearch search;
    search.query = SearchQuery::Parse(text);
    collection.Search(search);
  }
  ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
  WaitFor([] { return false; }, 100);  // a stale answer would come meanwhile
  // Exactly one answer arrives: the four older queries were dropped, not answered late.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].matchCount, 0);  // "nothing"
}

TEST_F(SongCollectionTest, SongPlayedPastItsFirstMinuteIsCountedOnce) {
  SongCollection collection(DatabasePath(), folder_.filePath("Data"));
  Start(collection);
  SongTable songs;
  const int index = songs.Create();
  songs.Find(index)->FilePath = song_;
  Decks decks;
  FakeServerPlayer player;
  Deck& deck = decks[kDeckA];
  deck.DeckPlayer = &player;
  deck.DeckSong = static_cast<int16_t>(index);
  // PlayCounter gets the decks, the song table and the collection. The test drives it only through
  // deck signals and the fake player.
  PlayCounter counter(decks, songs, collection);

  ASSERT_TRUE(player.SetFileName(song_));
  player.CompleteOpen(200);
  emit deck.loaded();
  // Started 50 ms before the minute's end: counted once that is played.
  ASSERT_TRUE(player.SetPosition(PlayCounter::kCountedAfterSeconds - 0.05));
  ASSERT_TRUE(player.Run());
  emit deck.started();
  // The timer is raised 0.01 s past kCountedAfterSeconds. The count reaches the database out of
  // step with this call, so the check polls Row until playCount is 1.
  player.RaiseTimer(PlayCounter::kCountedAfterSeconds + 0.01);
  ASSERT_TRUE(WaitFor([&] { return Row() && Row()->playCount == 1; }));
  // The same write also stamps a last-played time.
  EXPECT_GT(Row()->lastPlayedSecs, 0);

  // Paused and started again within the same load: no second count.
  emit deck.paused();
  emit deck.started();
  // Nothing ends this wait early; it only gives a second count 200 ms to appear.
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Row()->playCount, 1);

  // A pause before the minute's end disarms it.
  emit deck.loaded();
  // After a new load the play starts at 10 s and is paused at once, far before the mark, so the
  // count stays at 1.
  ASSERT_TRUE(player.SetPosition(10));
  emit deck.started();
  emit deck.paused();
  WaitFor([] { return false; }, 200);
  EXPECT_EQ(Row()->playCount, 1);
}

}  // namespace
