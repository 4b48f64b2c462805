/*
 * Tests how the main window loads, extends and saves its playlist in the private data folder the
 * fixture sets up. The default playlist file and the song data files are written before Start, so
 * start-up reads them. Shutdown writes the playlist back in its current sort order. Command-line
 * songs and the hand-off of keyboard focus are checked on the started window.
 */
#include "chrome/lowerpanel.h"
#include "core/ui/frmmain.h"
#include "library/ui/playlistview.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>

namespace {

// The main window with its playlist, kvldpl.dat and song data files in a private data folder.
using frmMainPlaylistTest = MainWindowFixture;

TEST_F(frmMainPlaylistTest, StartUpBringsBackTheLastPlaylistHiddenInTheLowerPanel) {
  // Two paths separated by CRLF. The first has a data file written below, and the second has none.
  WriteTestFile(folders.defaultPlaylistPath, "/music/Kept Song.mp3\r\n/music/new - one.mp3\r\n");
  // The data file is named after the song's file name in lower case; its first line becomes the
  // title shown in row 0.
  WriteTestFile(folders.songDataFolder + "/kept song.dat",
                "Kept Title\r\nArtist\r\n\r\n\r\n 0 \r\n 126 \r\n-100 \r\n 0 \r\n 0 \r\n\r\n");
  auto window = Start();
  PlaylistView& list = window->PlayList();
  const PlaylistModel& rows = session->Library().Playlist();
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(rows.RowAt(0).texts[0], "Kept Title");
  EXPECT_EQ(rows.RowAt(0).picture, PlaylistModel::SavedSongPicture);
  // Without a data file the row's texts come from the file name: column 1 reads "New" for "new -
  // one.mp3".
  EXPECT_EQ(rows.RowAt(1).texts[1], "New");
  EXPECT_EQ(rows.SortMarkerAt(PlaylistModel::ColTitle), PlaylistModel::AscendingMarker);

  EXPECT_FALSE(list.isVisible());
  // Above the decks' detail waveforms, which take the foot of the panel.
  EXPECT_EQ(list.geometry(), QRect(60, 247, 648, 241));
  window->Panel().ExplorerPressed(Qt::NoModifier);
  EXPECT_TRUE(list.isVisible());
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(frmMainPlaylistTest, ACommandLineSongIsAddedAfterThePlaylistAndLoadedOntoItsDeck) {
  WriteTestFile(folders.defaultPlaylistPath, "/music/first.mp3\r\n");
  const QString song = WriteTestFile(dir.filePath("in/Some Song.MP3"), "not really audio");
  // "/b" before the path asks for deck B. The song becomes row 2 and is selected, and only deck
  // B's player gets SetFileName.
  auto window = Start("/b " + song);
  const PlaylistModel& rows = session->Library().Playlist();
  ASSERT_EQ(rows.RowCount(), 2);
  EXPECT_EQ(session->Songs().Find(2)->FilePath, song);
  EXPECT_EQ(rows.SelectedKey(), ":2");
  // Three players are made, and made[0] must see no SetFileName at all.
  ASSERT_EQ(factory->made.size(), 3u);
  EXPECT_TRUE(factory->made[1]->Calls().contains("SetFileName " + song));
  EXPECT_FALSE(factory->made[0]->Calls().join(' ').contains("SetFileName"));
}

TEST_F(frmMainPlaylistTest, ShutdownKeepsThePlaylistForTheNextStart) {
  auto window = Start();
  session->Library().AddToPlayList("/music/b.mp3", kNoDeckLoad, ColumnFit::Later);
  session->Library().AddToPlayList("/music/a.wav", kNoDeckLoad, ColumnFit::Later);
  session->Library().Playlist().HeaderClick(PlaylistModel::ColArtist);
  // Sorting by title after artist puts the untitled a.wav before b.mp3, and the saved file keeps
  // that order.
  session->Library().Playlist().HeaderClick(PlaylistModel::ColTitle);  // a.wav has no title
  session->Shutdown();
  QFile saved(folders.defaultPlaylistPath);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), QByteArray("/music/a.wav\r\n/music/b.mp3\r\n"));
}

TEST_F(frmMainPlaylistTest, TheListHandsTheKeyboardFocusToTheMainWindowsKeys) {
  auto window = Start();
  // Focus moves only inside the active window, so the window is made active first.
  QApplication::setActiveWindow(window.get());
  window->Panel().ExplorerPressed(Qt::NoModifier);
  window->PlayList().setFocus();
  QWidget* imgFocus = window->findChild<QWidget*>("imgFocus");
  ASSERT_NE(imgFocus, nullptr);
  EXPECT_TRUE(WaitFor([&] { return imgFocus->hasFocus(); }));
}

}  // namespace
