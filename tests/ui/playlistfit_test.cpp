#include "library/songlibrary.h"
#include "library/songtable.h"
#include "library/ui/playlistview.h"
#include "support/recordingmessages.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <vector>

namespace {

// Fitting a long list a slice of rows at a time gives the columns the widths a whole fit gives.
TEST(PlaylistFit, BySlicesFitsAsAWholeFitDoesAndAWholeFitEndsIt) {
  QTemporaryDir dir;
  SongTable songs;
  SongLibrary library(songs, dir.filePath("Data"));
  RecordingMessages messages;
  PlaylistView view(library, messages);
  view.resize(600, 300);
  view.show();
  const int rows = 5 * PlaylistView::kFitSliceRows + 7;
  for (int row = 0; row < rows; ++row) {
    // The widest title is far down the list, past the first slices.
    const QString title = QString(row == rows - 3 ? 70 : 5 + row % 11, QChar('m'));
    library.AddToPlayList(QString("/m/artist %1 - %2.mp3").arg(row).arg(title), kNoDeckLoad,
                          ColumnFit::Later);
  }
  const auto widths = [&view] {
    std::vector<int> all;
    for (int column = 0; column < PlaylistModel::ColumnCount; ++column) {
      all.push_back(view.columnWidth(column));
    }
    return all;
  };
  view.FitColumns();
  const std::vector<int> whole = widths();
  for (int column = 0; column < PlaylistModel::ColumnCount; ++column) {
    view.setColumnWidth(column, 20);
  }
  const std::vector<int> narrow = widths();

  view.FitColumnsBySlices();
  EXPECT_TRUE(view.IsFittingColumns());
  EXPECT_EQ(widths(), narrow);  // nothing changes before every row is measured
  ASSERT_TRUE(WaitFor([&view] { return !view.IsFittingColumns(); }));
  EXPECT_EQ(widths(), whole);

  view.setColumnWidth(0, 20);
  view.FitColumnsBySlices();  // ended by the whole fit
  view.FitColumns();
  EXPECT_FALSE(view.IsFittingColumns());
  EXPECT_EQ(widths(), whole);
}

}  // namespace
