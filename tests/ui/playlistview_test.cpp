/*
 * Drives the playlist view as a user would, over a real song table and library kept in a temporary
 * directory. The fixture wires a recording loader into the library, so deck loads show up as "key
 * on deck" strings, and a recording message sink collects user notices. Notices arrive later than
 * the action that causes them, so tests call processEvents before counting them. Mouse, key and
 * drag events go straight to the widgets through sendEvent. The window is shown, so rows have real
 * geometry for the pointer positions.
 */
#include "library/ui/playlistview.h"
#include "chrome/ui/frmmenus.h"
#include "core/ui/playlistmenu.h"
#include "library/songlibrary.h"
#include "library/songloader.h"
#include "library/songtable.h"
#include "support/recordingmessages.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Records each load as "rowKey on deck", e.g. ":1 on 0" for the first added row sent to deck 0.
class RecordingLoader : public SongLoader {
public:
  void LoadSong(const QString& rowKey, int deck, DeckLoad) override {
    loads.append(QStringLiteral("%1 on %2").arg(rowKey).arg(deck));
  }
  QStringList loads;
};

class PlaylistViewTest : public ::testing::Test {
protected:
  // The loader is installed before any add, so loads requested by the first drop are already
  // recorded.
  PlaylistViewTest() {
    library.SetLoader(&loader);
    window.resize(700, 400);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(focusTarget);
    window.show();
  }

  // ColumnFit::Later leaves column widths alone during the add; the fitting test passes
  // ColumnFit::Now where it needs widths to follow at once.
  void Add(const QStringList& files) {
    for (const QString& file : files) {
      library.AddToPlayList(file, kNoDeckLoad, ColumnFit::Later);
    }
  }

  // Reads column 0 of each row in playlist order, so sorting and moves show up in the returned
  // list.
  QStringList Titles() {
    QStringList texts;
    for (int row = 0; row < library.Playlist().RowCount(); ++row) {
      texts.append(library.Playlist().RowAt(row).texts[0]);
    }
    return texts;
  }

  QPoint RowPoint(int row) { return view->visualRect(view->model()->index(row, 0)).center(); }
  // 5 px above the viewport's bottom edge, which lies below the last row as long as the few rows
  // in these tests don't fill the 400 px window.
  QPoint belowRows() { return QPoint(10, view->viewport()->height() - 5); }

  // A release reports NoButton as held, matching a real button being let go.
  void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  void ClickHeader(int column) {
    QHeaderView* header = view->header();
    // 5 px into the section, so the click lands inside that column and not on the edge it shares
    // with the previous one.
    const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
    Mouse(header->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    Mouse(header->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
  }

  // As a real drag does: the pointer enters the list, then moves or lets go at a point. The
  // application hands moves and drops only to a widget that took the enter.
  bool Enter(QMimeData& data, QPoint at) {
    // The view signals it will take the drag by accepting the enter; that acceptance is the return
    // value.
    QDragEnterEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
  }
  // Only the move event's acceptance is returned; the enter's result is ignored.
  bool MoveOver(QMimeData& data, QPoint at) {
    Enter(data, at);
    QDragMoveEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
  }
  bool Drop(QMimeData& data, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    Enter(data, at);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &event);
    return event.isAccepted();
  }
  // Paths starting with "http" become URLs as they stand, all others local file URLs. The caller
  // owns the returned object.
  QMimeData* FileList(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) {
      urls.append(path.startsWith("http") ? QUrl(path) : QUrl::fromLocalFile(path));
    }
    data->setUrls(urls);
    return data;
  }

  // The picture id stored in the row's first cell, compared against PlaylistModel's picture
  // constants.
  int Picture(int row) {
    return view->model()->index(row, 0).data(PlaylistModel::PictureRole).toInt();
  }
  // The sort marker id of a header section: NoMarker, AscendingMarker or DescendingMarker.
  int Marker(int column) {
    return view->model()->headerData(column, Qt::Horizontal, PlaylistModel::PictureRole).toInt();
  }

  QTemporaryDir dir;
  SongTable songs;
  // Members initialise in declaration order, so dir and songs must come before the library built
  // from them.
  SongLibrary library{songs, dir.filePath("Data")};
  RecordingLoader loader;
  RecordingMessages messages;
  QWidget window;
  // View and line edit are owned by window and deleted with it. Window is declared after library,
  // so it is destroyed first and the view never outlives the library.
  PlaylistView* view = new PlaylistView(library, messages, &window);
  QLineEdit* focusTarget = new QLineEdit(&window);
};

// Titles come from the part after " - ", capitalised: "zz top - la grange" becomes "La Grange". A
// text file gets no title and no icon. Title is already the sort column, so the first click sorts
// descending: Sos, La Grange, then the empty title. Sorting by Artist ascending puts the empty
// artist first, then abba, then zz top. Only the sort column's header shows a marker icon.
TEST_F(PlaylistViewTest, ShowsItsColumnsSongIconsAndTheSortMarkerOfTheClickedHeader) {
  EXPECT_EQ(view->objectName(), "lvPlayList");
  QStringList captions;
  for (int c = 0; c < view->model()->columnCount(); ++c) {
    captions.append(view->model()->headerData(c, Qt::Horizontal).toString());
  }
  EXPECT_EQ(captions, QStringList({"Title", "Artist", "Album", "Genre", "BPM"}));

  Add({"/m/zz top - la grange.mp3", "/m/notes.txt", "/m/abba - sos.mp3"});
  EXPECT_FALSE(view->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(view->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

  ClickHeader(0);  // Title is the sort column from the start: descending
  EXPECT_EQ(Titles(), QStringList({"Sos", "La Grange", ""}));
  EXPECT_EQ(Marker(0), PlaylistModel::DescendingMarker);
  ClickHeader(0);
  EXPECT_EQ(Marker(0), PlaylistModel::AscendingMarker);
  ClickHeader(1);
  EXPECT_EQ(Titles(), QStringList({"", "Sos", "La Grange"}));
  EXPECT_EQ(Marker(0), PlaylistModel::NoMarker);
  EXPECT_EQ(Marker(1), PlaylistModel::AscendingMarker);
  EXPECT_FALSE(
      view->model()->headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(
      view->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().isNull());
}

// Row keys follow the order of adding, so the second row's key is ":2". A press below the rows
// keeps the selection but still requests the menu, which makes two requests.
TEST_F(PlaylistViewTest, TheRightButtonSelectsTheRowUnderItAndAsksForTheMenu) {
  Add({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
  int asked = 0;
  QObject::connect(view, &PlaylistView::menuRequested, [&asked] { ++asked; });
  Mouse(view->viewport(), QEvent::MouseButtonPress, RowPoint(1), Qt::RightButton);
  EXPECT_EQ(library.Playlist().SelectedRow(), 1);
  EXPECT_EQ(library.Playlist().SelectedKey(), ":2");
  Mouse(view->viewport(), QEvent::MouseButtonPress, belowRows(), Qt::RightButton);
  EXPECT_EQ(library.Playlist().SelectedRow(), 1);
  EXPECT_EQ(asked, 2);
}

// Focus given to the list passes on to the set target. Keys sent straight to the view show that a
// letter does no type-ahead search while Down still moves the selection.
TEST_F(PlaylistViewTest, TheFocusMovesOnAndTypedLettersMoveNothing) {
  view->SetFocusTarget(focusTarget);
  QApplication::setActiveWindow(&window);
  Add({"/m/alpha.mp3", "/m/bravo.mp3"});
  library.Playlist().Select(library.Playlist().KeyAt(0));
  view->setFocus();
  EXPECT_TRUE(WaitFor([&] { return focusTarget->hasFocus(); }));

  QKeyEvent letter(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
  QApplication::sendEvent(view, &letter);
  EXPECT_EQ(library.Playlist().SelectedRow(), 0);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(view, &down);
  EXPECT_EQ(library.Playlist().SelectedRow(), 1);
}

// The stream URL is skipped, so five rows are added. Song ids are numbered from 1 in adding order,
// so id 3 is the third file. Ctrl loads and selects only the first added row, on deck 0. The plain
// drop adds only 6.mp3 and the Ctrl+Shift drop adds 7.mp3 without loading it, for 5+1+1 = 7 rows
// and still one load. A single notice lists both refused names, newline-separated, with each break
// shown as ↵.
TEST_F(PlaylistViewTest, DroppedFilesAreAddedAndCtrlLoadsTheFirstOntoDeckA) {
  QStringList five;
  for (const char* name : {"1.mp3", "2.mp3", "3.wav", "4.mp3", "5.mp3"}) {
    five.append(WriteTestFile(dir.filePath(QString("m/") + name)));
  }
  std::unique_ptr<QMimeData> withCtrl(FileList(five + QStringList{"http://radio/stream.mp3"}));
  EXPECT_TRUE(Drop(*withCtrl, belowRows(), Qt::ControlModifier));
  EXPECT_EQ(library.Playlist().RowCount(), 5);
  EXPECT_EQ(songs.Find(3)->FilePath, five[2]);
  EXPECT_EQ(loader.loads, QStringList{":1 on 0"});
  EXPECT_EQ(library.Playlist().SelectedKey(), ":1");

  // Names with line breaks are refused, with one notice for the drop.
  std::unique_ptr<QMimeData> plain(
      FileList({WriteTestFile(dir.filePath("m/a\nb.mp3")), WriteTestFile(dir.filePath("m/6.mp3")),
                WriteTestFile(dir.filePath("m/c\rd.mp3"))}));
  std::unique_ptr<QMimeData> ctrlShift(FileList({WriteTestFile(dir.filePath("m/7.mp3"))}));
  Drop(*plain, belowRows());
  Drop(*ctrlShift, belowRows(), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(library.Playlist().RowCount(), 7);
  EXPECT_EQ(loader.loads.size(), 1);
  QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.startsWith("2 file names hold a line break"));
  EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("m/a\u21B5b.mp3\n") + dir.path() +
                                              QStringLiteral("/m/c\u21B5d.mp3")));
}

// The drag carries the selected row's key as text. Dropping ":1" on row 3 removes it from [One,
// Two, Three, Four] and inserts it before Four, giving [Two, Three, One, Four]. Its key, selection
// and picture move with it.
TEST_F(PlaylistViewTest, ARowDraggedWithinTheListMovesBeforeTheRowItIsDroppedOn) {
  Add({"/m/a - one.mp3", "/m/two.wav", "/m/three.wav", "/m/four.wav"});
  library.Playlist().Select(library.Playlist().KeyAt(0));
  std::unique_ptr<QMimeData> dragged(view->BeginRowDrag());
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->text(), ":1");

  // Dragging over the list selects the row under the pointer.
  EXPECT_TRUE(MoveOver(*dragged, RowPoint(2)));
  EXPECT_EQ(library.Playlist().SelectedRow(), 2);

  EXPECT_TRUE(Drop(*dragged, RowPoint(3)));
  EXPECT_EQ(Titles(), QStringList({"Two", "Three", "One", "Four"}));
  EXPECT_EQ(library.Playlist().KeyAt(2), ":1");
  EXPECT_EQ(library.Playlist().SelectedKey(), ":1");
  EXPECT_EQ(Picture(2), PlaylistModel::NewSongPicture);  // the row moves whole, icon and all

  EXPECT_TRUE(Drop(*dragged, belowRows()));  // below the rows: to the end
  EXPECT_EQ(library.Playlist().KeyAt(3), ":1");
  view->EndRowDrag();

  // Text that is no file list, with no drag from the list going on, is not taken.
  QMimeData path;
  path.setText("/m/two.wav");
  EXPECT_FALSE(Enter(path, RowPoint(0)));
  EXPECT_FALSE(Drop(path, RowPoint(0)));
  // After EndRowDrag, plain text is neither entered nor dropped, so the list stays as it was.
  EXPECT_EQ(library.Playlist().KeyAt(3), ":1");
  EXPECT_EQ(library.Playlist().RowCount(), 4);
}

// Remove and Properties need a selected row. Properties reports the selected key. Remove takes the
// row off the list but leaves the song in the table. After Clear, a new add gets ":4", so keys are
// not reused.
TEST_F(PlaylistViewTest, TheMenuEntriesActOnTheList) {
  frmMenus menus;
  ConnectPlaylistMenu(menus, *view);
  QStringList entries;
  for (QAction* action : menus.MnuPlayList()->actions()) {
    entries.append(action->objectName() + (action->isSeparator() ? "" : " " + action->text()));
  }
  EXPECT_EQ(entries,
            QStringList({"mnuPlayListAdd Add...", "mnuPlayListSave &Save...", "mnuPlayListSep03",
                         "mnuPlayListClear &Clear", "mnuPlayListSep01", "mnuPlayListRemove &Remove",
                         "mnuPlayListSep02", "mnuPlayListProperties &Properties"}));
  auto trigger = [&menus](const char* name) {
    menus.MnuPlayList()->findChild<QAction*>(name)->trigger();
  };

  QStringList asked;
  QObject::connect(view, &PlaylistView::propertiesRequested,
                   [&asked](const QString& key) { asked.append(key); });
  Add({"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"});
  trigger("mnuPlayListRemove");
  trigger("mnuPlayListProperties");
  EXPECT_EQ(library.Playlist().RowCount(), 3);  // nothing selected: nothing happens
  EXPECT_TRUE(asked.isEmpty());

  library.Playlist().Select(library.Playlist().KeyAt(1));
  trigger("mnuPlayListProperties");
  EXPECT_EQ(asked, QStringList{":2"});
  trigger("mnuPlayListRemove");
  EXPECT_EQ(Titles(), QStringList({"A", "C"}));
  EXPECT_EQ(songs.SongCount(), 3);  // the song stays in the table

  trigger("mnuPlayListClear");
  EXPECT_EQ(library.Playlist().RowCount(), 0);
  Add({"/m/d.mp3"});
  EXPECT_EQ(library.Playlist().KeyAt(0), ":4");
}

// The chooser's returned path replaces the file dialog; an empty path counts as cancelled. The
// refused name from the add gives an Information notice. The PLS file is written with CRLF line
// ends, counts only the added entry and keeps the chosen name without an extension. A successful
// save or a cancel adds no notice, while a save into a missing folder gives a Warning naming the
// file.
TEST_F(PlaylistViewTest, SaveWritesThePlsFileTheUserChoseAndReportsWhatWentWrong) {
  frmMenus menus;
  ConnectPlaylistMenu(menus, *view);
  QString chosen;
  view->SetSaveFileChooser([&chosen](QWidget*) { return chosen; });
  auto save = [&menus] { menus.MnuPlayList()->findChild<QAction*>("mnuPlayListSave")->trigger(); };
  Add({"/m/a.mp3", "/m/b\nc.mp3"});
  QApplication::processEvents();  // the line-break notice
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Information);
  EXPECT_TRUE(messages.shown[0].text.endsWith(QStringLiteral("not added: /m/b\u21B5c.mp3")));

  chosen = dir.filePath("friday");  // no extension is added
  save();
  QFile written(chosen);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray("[playlist]\r\nFile1=/m/a.mp3\r\nNumberOfEntries=1\r\n"));
  EXPECT_EQ(messages.shown.size(), 1u);

  chosen.clear();  // cancelled
  save();
  chosen = dir.filePath("missing folder/set.pls");
  save();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].icon, UserMessages::Icon::Warning);
  EXPECT_TRUE(messages.shown[1].text.contains("set.pls"));
}

// With kCapacity + 8 lines, the notice reports the 8 unloaded lines as kept and says nothing of a
// restart. A directory at the playlist path cannot be read, and its Warning names the path with
// ".bak" appended. The second library has its own view on the same sink, so its notice becomes
// shown[1].
TEST_F(PlaylistViewTest, TheSavedPlaylistsNoticesSayWhatBecameOfItsLines) {
  QByteArray lines;
  for (int i = 0; i < SongTable::kCapacity + 8; ++i) {
    lines += "/m/" + QByteArray::number(i) + ".wav\n";
  }
  library.LoadDefaultPlaylist(WriteTestFile(dir.filePath("kvldpl.dat"), lines));
  QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(messages.shown[0].text.contains("The last 8 lines were not loaded; they are kept"));
  EXPECT_FALSE(messages.shown[0].text.contains("restart"));

  SongTable otherSongs;
  SongLibrary other(otherSongs, dir.filePath("Data"));
  PlaylistView otherView(other, messages);
  QDir(dir.path()).mkpath("folder/kvldpl.dat");
  other.LoadDefaultPlaylist(dir.filePath("folder/kvldpl.dat"));
  QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].icon, UserMessages::Icon::Warning);
  EXPECT_TRUE(messages.shown[1].text.contains("could not be read"));
  EXPECT_TRUE(messages.shown[1].text.contains(dir.filePath("folder/kvldpl.dat.bak")));
}

// The dialog keeps the overwrite confirmation and has no default suffix, so a name typed without
// ".pls" is saved as it stands.
TEST_F(PlaylistViewTest, TheSaveDialogAsksBeforeReplacingAndAddsNoExtension) {
  QFileDialog dialog;
  ConfigureSaveDialog(dialog);
  EXPECT_EQ(dialog.objectName(), "dlgSave");
  EXPECT_EQ(dialog.windowTitle(), "Save Play List");
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(dialog.nameFilters(), QStringList{"PlayList (*.pls)"});
  EXPECT_TRUE(dialog.defaultSuffix().isEmpty());
  EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// With the table already at capacity, both adds fail. No notice appears during the adds;
// afterwards exactly one appears, naming the first refused file and the 8192 capacity.
TEST_F(PlaylistViewTest, AFullSongTableIsToldOnce) {
  for (int i = 0; i < SongTable::kCapacity; ++i) {
    songs.Create();
  }
  library.AddToPlayList("/m/one too many.mp3", kNoDeckLoad, ColumnFit::Now);
  library.AddToPlayList("/m/two too many.mp3", kNoDeckLoad, ColumnFit::Now);
  EXPECT_TRUE(messages.shown.empty());  // not in the middle of the add
  QApplication::processEvents();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Korvel");
  EXPECT_TRUE(messages.shown[0].text.contains("/m/one too many.mp3"));
  EXPECT_TRUE(messages.shown[0].text.contains("8192"));
}

// A fit now widens Title to at least the drawn width of the 80-letter title.
TEST_F(PlaylistViewTest, FittingWidensAColumnToItsWidestCell) {
  Add({"/m/x.mp3"});
  const int narrow = view->columnWidth(0);
  library.AddToPlayList("/m/" + QString(80, 'w') + ".mp3", kNoDeckLoad, ColumnFit::Now);
  EXPECT_GT(view->columnWidth(0), narrow);
  EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance(QString(80, 'w')));
}

}  // namespace
