/*
 * Checks that SongTable numbers its records from 1 and gives them empty values, that a full table
 * refuses more records without moving the ones it holds, and how row keys are written and read
 * back.
 */
#include "library/songtable.h"

#include <gtest/gtest.h>

namespace {

TEST(SongTableTest, RecordsAreNumberedFromOneAndStartFresh) {
  SongTable songs;
  EXPECT_EQ(songs.SongCount(), 0);
  EXPECT_EQ(songs.Create(), 1);
  EXPECT_EQ(songs.Create(), 2);
  const SongRecord* fresh = songs.Find(2);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(fresh->Title.isEmpty());
  EXPECT_EQ(fresh->Year, 0);
  EXPECT_EQ(fresh->BPM, 0.0f);
  EXPECT_EQ(fresh->Volume, 0);
  // Number 0 is never a record, and 3 lies past the two that were created.
  EXPECT_EQ(songs.Find(0), nullptr);
  EXPECT_EQ(songs.Find(3), nullptr);
}

TEST(SongTableTest, AFullTableRefusesEveryFurtherRecordAndKeepsTheOthersInPlace) {
  SongTable songs;
  for (int i = 0; i < SongTable::kCapacity; ++i) {
    songs.Create();
  }
  SongRecord* first = songs.Find(1);
  first->Title = "kept";
  // A refused Create returns 0, and each refusal adds to RefusedCount.
  EXPECT_EQ(songs.Create(), 0);
  EXPECT_EQ(songs.Create(), 0);
  EXPECT_EQ(songs.SongCount(), SongTable::kCapacity);
  EXPECT_EQ(songs.RefusedCount(), 2);
  // The same pointer shows that a refused Create leaves existing records where they were.
  EXPECT_EQ(songs.Find(1), first);
  EXPECT_EQ(songs.Find(1)->Title, "kept");
  EXPECT_NE(songs.Find(SongTable::kCapacity), nullptr);
}

TEST(SongTableTest, RowKeysRoundTripAndAreReadLeniently) {
  EXPECT_EQ(RowKey(17), ":17");
  const struct {
    const char* key;
    int index;
  } cases[] = {
      {":17", 17}, {"I17", 17},  {": 17", 17},   {":17abc", 17}, {":8192", 8192},
      {":0", 0},   {":8193", 0}, {":-3", 0},     {":abc", 0},    {"", 0},
      {":", 0},    {"17", 7},    {":1e3", 1000}, {":2.6", 3},    {":99999999999999999999", 0},
  };
  // The key's first character is skipped unread, so "17" gives 7. The rest is read as a leading
  // number, so ":1e3" gives 1000 and ":2.6" gives 3. No number, a negative, 0, anything past 8192
  // or an overflowing value gives 0.
  for (const auto& c : cases) {
    EXPECT_EQ(SongIndexFromKey(c.key), c.index) << c.key;
  }
}

}  // namespace
