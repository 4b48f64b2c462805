/*
 * Tests PlaylistModel: turning a song record into a row of five texts, sorting on header clicks
 * and the marker that shows it, a selection held by row key through sorts, moves and removals,
 * edits by row position, and the lookup from song index to rows, which must match a full scan
 * after every change. Most tests build rows with the row helper and skip RowForSong, so the texts
 * under test are exactly those given.
 */
#include "library/playlistmodel.h"
#include "library/songtable.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>

namespace {

using Row = PlaylistModel::Row;

// Texts go in column order: title, artist, album, genre, tempo, with album and genre left empty.
// The tempo is a string, so a test can store text that isn't a number.
Row row(int songIndex, const QString& title, const QString& artist = {},
        const QString& bpm = "0.00", int picture = PlaylistModel::NoPicture) {
  Row r;
  r.songIndex = songIndex;
  r.texts = {title, artist, {}, {}, bpm};
  r.picture = picture;
  return r;
}

class PlaylistModelTest : public ::testing::Test {
protected:
  // One column's texts, from top to bottom.
  QStringList Column(int c) {
    QStringList texts;
    for (int r = 0; r < model.RowCount(); ++r) {
      texts.append(model.RowAt(r).texts[c]);
    }
    return texts;
  }
  // Each column's sort marker: 0 before any click, and per the tests 1 after a descending sort and
  // 2 after an ascending one.
  std::vector<int> Markers() {
    std::vector<int> all;
    for (int c = 0; c < PlaylistModel::ColumnCount; ++c) {
      all.push_back(model.SortMarkerAt(c));
    }
    return all;
  }

  PlaylistModel model;
};

// The title is kept as typed, while artist, album and genre come out in proper case. The tempo
// shows two decimals, and an empty record shows "0.00". The key is ":" plus the song index. Only
// the title column carries the row's picture (2 here).
TEST_F(PlaylistModelTest, ARowShowsItsSongWithProperCaseNamesAndATwoDecimalTempo) {
  SongRecord song;
  song.Title = "my TITLE";
  song.Artist = "the BEATLES";
  song.Album = "abbey road";
  song.Genre = "pop ROCK";
  song.BPM = 128.5f;
  const Row r = PlaylistModel::RowForSong(7, song, PlaylistModel::SavedSongPicture);
  EXPECT_EQ(r.texts, (std::array<QString, 5>{"my TITLE", "The Beatles", "Abbey Road", "Pop Rock",
                                             "128.50"}));
  EXPECT_EQ(PlaylistModel::RowForSong(1, SongRecord(), 0).texts[PlaylistModel::ColBPM], "0.00");

  model.AppendRow(r);
  EXPECT_EQ(model.KeyAt(0), ":7");
  EXPECT_EQ(model.data(model.index(0, 0), PlaylistModel::KeyRole).toString(), ":7");
  EXPECT_EQ(model.data(model.index(0, 0), PlaylistModel::PictureRole).toInt(), 2);
  EXPECT_EQ(model.data(model.index(0, 1), PlaylistModel::PictureRole).toInt(), 0);
  EXPECT_EQ(model.data(model.index(0, 4)).toString(), "128.50");
  QStringList captions;
  for (int c = 0; c < model.columnCount(); ++c) {
    captions.append(model.headerData(c, Qt::Horizontal).toString());
  }
  EXPECT_EQ(captions, QStringList({"Title", "Artist", "Album", "Genre", "BPM"}));
}

// Sorting ignores case: "A song" comes before "b song", and "abba" before "Beatles". Clicking
// another column sorts it ascending and moves the marker there. The header's PictureRole gives the
// same marker value.
TEST_F(PlaylistModelTest, HeaderClicksTurnTheDirectionAndMoveTheMarker) {
  model.AppendRow(row(1, "b song", "Zed"));
  model.AppendRow(row(2, "A song", "abba"));
  model.AppendRow(row(3, "c song", "Beatles"));
  EXPECT_EQ(Markers(), std::vector<int>({0, 0, 0, 0, 0}));  // until start-up puts it there

  // Title is the sort column from the start, so its first click turns it descending.
  model.HeaderClick(PlaylistModel::ColTitle);
  EXPECT_EQ(Column(0), QStringList({"c song", "b song", "A song"}));
  EXPECT_EQ(Markers(), std::vector<int>({1, 0, 0, 0, 0}));
  model.HeaderClick(PlaylistModel::ColTitle);
  EXPECT_EQ(Column(0), QStringList({"A song", "b song", "c song"}));
  EXPECT_EQ(Markers(), std::vector<int>({2, 0, 0, 0, 0}));

  model.HeaderClick(PlaylistModel::ColArtist);
  EXPECT_EQ(Column(1), QStringList({"abba", "Beatles", "Zed"}));
  EXPECT_EQ(Markers(), std::vector<int>({0, 2, 0, 0, 0}));
  EXPECT_EQ(model.SortColumn(), PlaylistModel::ColArtist);
  EXPECT_EQ(model.SortOrder(), Qt::AscendingOrder);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, PlaylistModel::PictureRole).toInt(), 2);
}

// "fast" counts as 0 and "~112.00" as 112. Ascending gives 0, 98 (second), 98 (fourth), 112, 128.
// Descending gives 128, 112, 98 (second), 98 (fourth), 0. The two equal rows keep their order both
// ways; a descending sort doesn't swap them.
TEST_F(PlaylistModelTest, TempoSortsByNumberAndEqualRowsKeepTheirOrder) {
  model.AppendRow(row(1, "first", {}, "128.00"));
  model.AppendRow(row(2, "second", {}, "98.00"));
  model.AppendRow(row(3, "third", {}, "fast"));  // letters typed as a tempo count as 0
  model.AppendRow(row(4, "fourth", {}, "98.00"));
  model.AppendRow(row(5, "detected", {}, "~112.00"));  // a detected tempo sorts by its number
  model.HeaderClick(PlaylistModel::ColBPM);
  EXPECT_EQ(Column(0), QStringList({"third", "second", "fourth", "detected", "first"}));
  model.HeaderClick(PlaylistModel::ColBPM);
  EXPECT_EQ(Column(0), QStringList({"first", "detected", "second", "fourth", "third"}));
}

// ShowDetectedTempo changes every row of song 7 and none of song 8, and marks the number with "~".
// Once the song has a stored tempo, the call leaves the rows as they are, so the earlier "~127.96"
// stays.
TEST_F(PlaylistModelTest, ADetectedTempoShowsMarkedInTheSongsRowsOnlyWhenNoneIsStored) {
  SongRecord song;
  song.Title = "song";
  model.AppendRow(PlaylistModel::RowForSong(7, song, PlaylistModel::NewSongPicture));
  model.AppendRow(row(8, "other", {}, "0.00"));
  model.AppendRow(PlaylistModel::RowForSong(7, song, PlaylistModel::NewSongPicture));
  EXPECT_EQ(Column(PlaylistModel::ColBPM), QStringList({"0.00", "0.00", "0.00"}));
  song.DetectedBPM = 127.96f;
  model.ShowDetectedTempo(7, song);
  EXPECT_EQ(Column(PlaylistModel::ColBPM), QStringList({"~127.96", "0.00", "~127.96"}));
  song.BPM = 128;  // kept by the user: their tempo, unmarked
  EXPECT_EQ(PlaylistModel::RowForSong(7, song, 0).texts[PlaylistModel::ColBPM], "128.00");
  model.ShowDetectedTempo(7, song);
  EXPECT_EQ(Column(PlaylistModel::ColBPM), QStringList({"~127.96", "0.00", "~127.96"}));
}

// "b" starts at row 0 and is selected. Sorting by the empty artists keeps b, c, a, and sorting by
// title puts "b" at row 1. Both the current index and the selected row moved with it.
TEST_F(PlaylistModelTest, SelectionFollowsItsRowThroughASort) {
  model.AppendRow(row(1, "b"));
  model.AppendRow(row(2, "c"));
  model.AppendRow(row(3, "a"));
  QItemSelectionModel selection(&model);
  selection.setCurrentIndex(model.index(0, 0),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  model.HeaderClick(PlaylistModel::ColArtist);  // equal artists: order kept
  model.HeaderClick(PlaylistModel::ColTitle);
  EXPECT_EQ(Column(0), QStringList({"a", "b", "c"}));
  EXPECT_EQ(selection.currentIndex().row(), 1);
  EXPECT_TRUE(selection.isRowSelected(1, QModelIndex()));
}

// Songs 1 to 4 get titles "4" to "1", so song 2 is titled "3". The signal fires only when the
// selected key changes: once for ":2", then "" when its row goes, ":1", and "" on Clear.
TEST_F(PlaylistModelTest, TheSelectedKeyFollowsItsRowAndGoesWithIt) {
  for (int i = 1; i <= 4; ++i) {
    model.AppendRow(row(i, QString::number(5 - i)));
  }
  QStringList told;
  QObject::connect(&model, &PlaylistModel::selectionChanged,
                   [&told](const QString& key) { told.append(key); });
  EXPECT_EQ(model.SelectedRow(), -1);
  model.Select(":2");
  model.Select(":2");  // the same row again: nothing to tell
  model.Select(":9");  // no such row: the selection stays
  EXPECT_EQ(model.SelectedKey(), ":2");

  model.HeaderClick(PlaylistModel::ColArtist);  // equal artists: order kept
  model.HeaderClick(PlaylistModel::ColTitle);   // "1" "2" "3" "4": song 2 is the third row
  EXPECT_EQ(model.SelectedRow(), 2);
  model.MoveRow(2, 0);
  EXPECT_EQ(model.SelectedRow(), 0);
  model.RemoveRowAt(1);  // another row goes: the selection stays
  EXPECT_EQ(model.SelectedKey(), ":2");
  model.RemoveRowAt(0);  // its row goes: no row is selected
  EXPECT_EQ(model.SelectedRow(), -1);

  model.Select(":1");
  model.Clear();
  EXPECT_EQ(told, QStringList({":2", "", ":1", ""}));
  EXPECT_TRUE(model.SelectedKey().isEmpty());
}

// MoveRow's second argument is the position, in the list before the move, that the row goes in
// front of. 3 to 0 puts "4" first, and 0 to 4 puts "1" last. A target equal to the row or one past
// it leaves the order as it is and returns false, as does a row out of range. A removal out of
// range does nothing.
TEST_F(PlaylistModelTest, RowsAreFoundRemovedMovedAndClearedByPosition) {
  for (int i = 1; i <= 4; ++i) {
    model.AppendRow(row(i, QString::number(i)));
  }
  EXPECT_EQ(model.RowOfKey(":3"), 2);
  EXPECT_EQ(model.RowOfKey(":9"), -1);
  // Song indices start at 1, so ":0" names no row.
  EXPECT_EQ(model.RowOfKey(":0"), -1);

  EXPECT_TRUE(model.MoveRow(3, 0));  // "4" before "1"
  EXPECT_EQ(Column(0), QStringList({"4", "1", "2", "3"}));
  EXPECT_TRUE(model.MoveRow(0, 4));  // to the end
  EXPECT_EQ(Column(0), QStringList({"1", "2", "3", "4"}));
  EXPECT_FALSE(model.MoveRow(1, 1));
  EXPECT_FALSE(model.MoveRow(1, 2));
  EXPECT_FALSE(model.MoveRow(9, 0));

  model.RemoveRowAt(1);
  model.RemoveRowAt(17);
  EXPECT_EQ(Column(0), QStringList({"1", "3", "4"}));
  model.SetRowTexts(0, {"new", "a", "b", "c", "fast"});
  EXPECT_EQ(model.data(model.index(0, 4)).toString(), "fast");
  model.Clear();
  EXPECT_EQ(model.RowCount(), 0);
}

// After each kind of change, RowsOfSong must match a brute-force scan, and RowOfKey must give the
// first row the scan finds. Song 1 has two rows, and song 2 has none until the later append.
TEST_F(PlaylistModelTest, ASongsRowsAreFoundAfterEveryChangeOfTheRows) {
  // Each song's rows as a pass over all rows finds them.
  const auto scanned = [this](int songIndex) {
    std::vector<int> rows;
    for (int r = 0; r < model.RowCount(); ++r) {
      if (model.RowAt(r).songIndex == songIndex) {
        rows.push_back(r);
      }
    }
    return rows;
  };
  const auto expectFound = [&](const char* after) {
    for (int songIndex = 1; songIndex <= 5; ++songIndex) {
      EXPECT_EQ(model.RowsOfSong(songIndex), scanned(songIndex)) << after << " " << songIndex;
      EXPECT_EQ(model.RowOfKey(RowKey(songIndex)),
                scanned(songIndex).empty() ? -1 : scanned(songIndex).front())
          << after << " " << songIndex;
    }
  };
  for (const int songIndex : {3, 1, 4, 1, 5}) {
    model.AppendRow(row(songIndex, QString::number(songIndex)));
  }
  expectFound("appends");
  model.HeaderClick(PlaylistModel::ColTitle);
  expectFound("a sort");
  model.MoveRow(0, 4);
  expectFound("a move");
  model.RemoveRowAt(1);
  expectFound("a removal");
  model.AppendRow(row(2, "2"));
  expectFound("an append after a removal");
  SongRecord song;
  song.DetectedBPM = 100;
  model.ShowDetectedTempo(2, song);
  // The append after a removal reached the index too, so the detected tempo lands on song 2's only
  // row, the last one.
  EXPECT_EQ(model.RowAt(model.RowCount() - 1).texts[PlaylistModel::ColBPM], "~100.00");
  model.Clear();
  expectFound("clearing");
  model.AppendRow(row(5, "5"));
  expectFound("an append after clearing");
}

}  // namespace
