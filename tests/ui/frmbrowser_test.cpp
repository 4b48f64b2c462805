/*
 * Tests the media-files browser as the main window opens it over a temporary music folder, which
 * the store names as the last directory. The folder holds two songs and a subfolder with a third.
 * Each test starts the window through the fixture and opens the browser by a session signal, a
 * menu signal or OpenBrowser. It then waits until the browser's logic is no longer busy before
 * checking the listing, keys, size or shutdown. Reopening yields the same browser object, and a
 * hidden browser lives on until the session shuts down.
 */
#include "browser/ui/frmbrowser.h"
#include "chrome/ui/frmmenus.h"
#include "core/ui/frmmain.h"
#include "support/mainwindowfixture.h"
#include "support/waitfor.h"
#include "widgets/twips.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>

namespace {

// Sends only a press, no release, directly to the widget through the application, so the widget
// receives it as its own event.
void PressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(widget, &press);
}

class frmBrowserTest : public MainWindowFixture {
protected:
  frmBrowserTest() {
    // The listing shows three entries, the "sub" folder, a.mp3 and b.wav. c.mp3 sits one level
    // down for OpenFocused to reach.
    music = dir.filePath("music");
    WriteTestFile(music + "/a.mp3");
    WriteTestFile(music + "/b.wav");
    WriteTestFile(music + "/sub/c.mp3");
    store.Write(prefs::LastDir, music);
  }
  // The browser the window opens, once its drives and first listing arrived.
  frmBrowser* OpenedBrowser(frmMain& window) {
    frmBrowser* browser = window.Browser();
    EXPECT_NE(browser, nullptr);
    // Both checks are non-fatal, so a null browser is returned instead of aborting here; callers
    // assert on it where they need it.
    EXPECT_TRUE(browser && WaitFor([browser] { return !browser->Logic().IsBusy(); }));
    return browser;
  }
  QString music;
};

TEST_F(frmBrowserTest, OpensOnceFromTheSessionAndTheMenuOnTheLastFolder) {
  auto window = Start();
  emit session->browserRequested();
  frmBrowser* browser = OpenedBrowser(*window);
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->isVisible());
  EXPECT_EQ(browser->windowTitle(), music + " - Media Files Browser");
  EXPECT_EQ(browser->Logic().Entries().size(), 3);
  // The type names and icons come from the MIME database and the icon theme.
  EXPECT_EQ(browser->Logic().Entries()[0].type, "File Folder");
  // Checks only that the type is not a bare extension label; the exact name depends on the MIME
  // database.
  EXPECT_NE(browser->Logic().Entries()[1].type, "mp3 File");
  EXPECT_FALSE(browser->EntryView()->model()->index(1, 0).data(Qt::DecorationRole).isNull());

  // A drag carries the focused entry's path as plain text, for the decks.
  browser->Logic().SetFocusedEntry(1);
  QAbstractItemModel* model = browser->EntryView()->model();
  std::unique_ptr<QMimeData> drag(model->mimeData({model->index(1, 0)}));
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->text(), music + "/a.mp3");

  browser->hide();
  emit window->findChild<frmMenus*>()->playListAddClicked();
  // The menu signal reuses and shows the hidden browser instead of making a second one.
  EXPECT_EQ(window->Browser(), browser);
  EXPECT_TRUE(browser->isVisible());
}

TEST_F(frmBrowserTest, CtrlAIsTheWindowsAndEscOnlyHides) {
  auto window = Start();
  window->OpenBrowser();
  frmBrowser* browser = OpenedBrowser(*window);
  auto* nameBox = browser->findChild<QLineEdit*>("txtFileName");
  nameBox->setFocus();
  // Ctrl+Shift+A must not select everything: the selection stays at one row.
  PressKey(nameBox, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(browser->EntryView()->selectionModel()->selectedRows().size(), 1);
  PressKey(nameBox, Qt::Key_A, Qt::ControlModifier);
  // Plain Ctrl+A works even from the file-name box, selecting all three rows in both the view and
  // the logic.
  EXPECT_EQ(browser->EntryView()->selectionModel()->selectedRows().size(), 3);
  EXPECT_EQ(browser->Logic().Selection(), QVector<bool>({true, true, true}));
  PressKey(nameBox, Qt::Key_Escape);
  EXPECT_FALSE(browser->isVisible());
  EXPECT_EQ(window->Browser(), browser);
}

TEST_F(frmBrowserTest, ShutdownDestroysTheHiddenBrowserWhichWritesLastDir) {
  auto window = Start();
  window->OpenBrowser();
  // A QPointer, so the test can see the browser being deleted without keeping a dangling pointer.
  QPointer<frmBrowser> browser = OpenedBrowser(*window);
  browser->Logic().OpenFocused();  // into "sub"
  ASSERT_TRUE(WaitFor([&] { return !browser->Logic().IsBusy(); }));
  browser->hide();
  session->Shutdown();
  // Deleted later, on the way back to the event loop, never from inside one of its own.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(browser.isNull());
  // The browser had moved into "sub" before it was destroyed, so LastDir now ends in the
  // subfolder.
  EXPECT_EQ(store.Read(prefs::LastDir), music + "/sub");
}

TEST_F(frmBrowserTest, NeverSmallerThanItsLeastSize) {
  auto window = Start();
  window->OpenBrowser();
  frmBrowser* browser = window->Browser();
  EXPECT_EQ(browser->size(),
            QSize(TwipsToPixels(frmBrowser::kWidthTwips), TwipsToPixels(frmBrowser::kHeightTwips)));
  // A request for 100 by 100 is clamped up to the minimum size, converted from twips to pixels.
  browser->resize(100, 100);
  EXPECT_EQ(browser->size(), QSize(TwipsToPixels(frmBrowser::kMinWidthTwips),
                                   TwipsToPixels(frmBrowser::kMinHeightTwips)));
}

}  // namespace
