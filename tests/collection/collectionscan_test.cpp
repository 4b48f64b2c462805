/*
 * Tests CollectionScan against a fresh database in a temporary folder. Each Scan walks the music
 * folder and returns counts of songs added, updated, unchanged and missing. Repeated scans show
 * files changing size, going away and coming back, and a stopped scan leaves missing marks alone.
 */
#include "collection/collectionscan.h"

#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class CollectionScanTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    QDir().mkpath(folder_.filePath("music"));
    // The canonical path is kept so that paths compare equal with those the scan stores.
    music_ = QDir(folder_.filePath("music")).canonicalPath();
    ASSERT_TRUE(
        database_.Open(folder_.filePath("c.sqlite"), CollectionDatabase::Access::ReadWrite).opened);
  }

  ScanOutcome Scan() {
    CollectionScan scan(database_, folder_.filePath("Data"));
    // The stop callback always answers false, so each scan runs to its end.
    return scan.Run({music_}, [] { return false; });
  }

  QTemporaryDir folder_;
  QString music_;
  CollectionDatabase database_;
};

TEST_F(CollectionScanTest, AddsUpdatesAndMarksMissing) {
  WriteTestFile(music_ + "/Artist - Song.mp3", "not really sound");
  WriteTestFile(music_ + "/sub/deeper/b.flac", "x");
  WriteTestFile(music_ + "/notes.txt", "no song");

  ScanOutcome first = Scan();
  // Two songs: notes.txt is not counted.
  EXPECT_EQ(first.added, 2);
  EXPECT_EQ(first.updated + first.unchanged + first.missing, 0);
  EXPECT_FALSE(first.failed);
  EXPECT_TRUE(first.folders.contains(music_ + "/sub/deeper"));
  ASSERT_TRUE(database_.Find(music_ + "/Artist - Song.mp3"));
  // A file without tags is titled after its name.
  EXPECT_EQ(database_.Find(music_ + "/Artist - Song.mp3")->title, "Artist - Song");

  // Another size: read again; the other is left alone.
  WriteTestFile(music_ + "/Artist - Song.mp3", "longer than it was before");
  ScanOutcome second = Scan();
  EXPECT_EQ(second.added, 0);
  // Only the file whose size changed is read again.
  EXPECT_EQ(second.updated, 1);
  EXPECT_EQ(second.unchanged, 1);

  ASSERT_TRUE(QFile::remove(music_ + "/sub/deeper/b.flac"));
  ScanOutcome third = Scan();
  EXPECT_EQ(third.missing, 1);
  EXPECT_EQ(third.unchanged, 1);
  CollectionSearch all;
  // A missing song stays in the database but is not found by a search.
  EXPECT_EQ(database_.Search(all).matchCount, 1);

  // Back again: the same song, no longer missing.
  WriteTestFile(music_ + "/sub/deeper/b.flac", "x");
  ScanOutcome fourth = Scan();
  EXPECT_EQ(fourth.updated, 1);
  // The returning file is updated rather than added, so the song count stays 2.
  EXPECT_EQ(database_.SongCount(), 2);
  EXPECT_EQ(database_.Search(all).matchCount, 2);
}

TEST_F(CollectionScanTest, StoppedScanMarksNothingMissing) {
  WriteTestFile(music_ + "/a.mp3", "a");
  Scan();
  ASSERT_TRUE(QFile::remove(music_ + "/a.mp3"));
  CollectionScan scan(database_, folder_.filePath("Data"));
  // The stop callback answers true, so nothing is marked missing and the removed file is still
  // found.
  const ScanOutcome stopped = scan.Run({music_}, [] { return true; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.missing, 0);
  CollectionSearch all;
  EXPECT_EQ(database_.Search(all).matchCount, 1);
}

}  // namespace
