/*
 * Checks that keys sent to any of the main window's controls reach its keyboard map and that held
 * keys repeat. Also checks how the play-mode buttons, the title banner and the about box behave.
 * Each test starts from a window with two written songs in the playlist and the first selected,
 * over fake server players indexed by deck. The window is reset in the destructor, before the
 * fixture's own members are destroyed.
 */
#include "chrome/lowerpanel.h"
#include "chrome/windowoutline.h"
#include "core/ui/frmmain.h"
#include "core/ui/picturebutton.h"
#include "library/ui/playlistview.h"
#include "support/mainwindowfixture.h"
#include "support/testfiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// The console with two songs in the playlist, the first selected.
class KeysWindowTest : public MainWindowFixture {
protected:
  KeysWindowTest() {
    window = Start();
    for (const char* name : {"one.mp3", "two.mp3"}) {
      // No deck load: the songs are only added as playlist rows.
      session->Library().AddToPlayList(WriteTestFile(dir.filePath(name)), kNoDeckLoad,
                                       ColumnFit::Now);
    }
    // Selects the first added song by its row key.
    session->Library().Playlist().Select(":1");
  }
  ~KeysWindowTest() override { window.reset(); }

  // A key pressed while `target` has the focus; autoRepeat as a held key repeats it.
  void PressOn(QWidget* target, int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               bool autoRepeat = false) {
    // autoRepeat marks the event as a repeat of a held key, as the window sees while a key stays
    // down.
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(target, &press);
  }
  // made holds the fake players in creation order and is indexed here by deck constant.
  FakeServerPlayer& Player(int deck) { return *factory->made[deck]; }

  std::unique_ptr<frmMain> window;
};

TEST_F(KeysWindowTest, KeysReachTheKeyboardMapWhicheverControlHasTheFocus) {
  PressOn(&window->PlayList(), Qt::Key_1);
  // Key 1 loads the selected song onto deck A even though the playlist has the focus.
  EXPECT_EQ(Player(kDeckA).FileName(), dir.filePath("one.mp3"));
  // The playlist does not act on the key itself: the selection stays.
  PressOn(&window->PlayList(), Qt::Key_Down);
  EXPECT_EQ(session->Library().Playlist().SelectedRow(), 1);
  PressOn(window->findChild<QWidget*>("imgFocus"), Qt::Key_2);
  EXPECT_EQ(Player(kDeckB).FileName(), dir.filePath("two.mp3"));
}

TEST_F(KeysWindowTest, AHeldKeyRepeatsItsAction) {
  const int before = session->Decks()[kDeckB].VolumePosition();
  PressOn(&window->PlayList(), Qt::Key_PageUp);
  for (int repeat = 0; repeat < 3; ++repeat) {
    PressOn(&window->PlayList(), Qt::Key_PageUp, Qt::NoModifier, true);
  }
  // One first press plus three repeats, each raising deck B's volume by 125: before + 500.
  EXPECT_EQ(session->Decks()[kDeckB].VolumePosition(), before + 4 * 125);
}

TEST_F(KeysWindowTest, ThePlayModeButtonsExcludeEachOtherAndSingleStartsPressed) {
  auto* single = window->findChild<QToolButton*>("tbSingle");
  auto* proceed = window->findChild<QToolButton*>("tbContinue");
  auto* shuffle = window->findChild<QToolButton*>("tbShuffle");
  ASSERT_TRUE(single && proceed && shuffle);
  EXPECT_TRUE(single->isChecked());
  EXPECT_EQ(session->AutomixLogic().Mode(), PlayMode::Single);
  proceed->click();
  EXPECT_EQ(session->AutomixLogic().Mode(), PlayMode::Continue);
  EXPECT_FALSE(single->isChecked());
  shuffle->click();
  EXPECT_FALSE(proceed->isChecked());
  EXPECT_EQ(session->AutomixLogic().Mode(), PlayMode::Shuffle);

  auto* autoFocus = window->findChild<QPushButton*>("chkAutoFocus");
  ASSERT_NE(autoFocus, nullptr);
  EXPECT_EQ(autoFocus->text(), "AF");
  autoFocus->click();
  EXPECT_TRUE(session->AutomixLogic().AutoFocus());
}

TEST_F(KeysWindowTest, TheBannerShowsTheTitleUnlessThePlaylistPanelIsOpen) {
  auto* banner = window->findChild<QLabel*>("lblBanner");
  ASSERT_NE(banner, nullptr);
  // A 1 ms close interval lets the banner hide within WaitFor's wait.
  window->Outline().CloseBannerTimer().setInterval(1);
  PressOn(&window->PlayList(), Qt::Key_Down);
  EXPECT_TRUE(window->Outline().BannerShown());
  EXPECT_FALSE(banner->isHidden());
  // Down selects the second song, and the banner shows its title "Two".
  EXPECT_EQ(banner->text(), "Two");
  EXPECT_TRUE(WaitFor([&] { return banner->isHidden(); }));

  // With the playlist panel open, the next key shows no banner.
  window->Panel().ExplorerPressed(Qt::NoModifier);
  ASSERT_TRUE(window->Panel().ShowsPlaylist());
  PressOn(&window->PlayList(), Qt::Key_Up);
  EXPECT_FALSE(window->Outline().BannerShown());
}

TEST_F(KeysWindowTest, TheAboutBoxGivesTheAutomixTimerBackTheStateItFound) {
  QWidget* about = nullptr;
  QObject::connect(window.get(), &frmMain::aboutBoxOpened, [&](QWidget* box) { about = box; });
  QTimer& automix = session->ConsoleLogic().AutomixTimer();
  // Stopped before the about box opens, so the box must restore the stopped state when it closes.
  automix.stop();
  emit window->findChild<PictureButton*>("imgAbout")->clicked();
  ASSERT_NE(about, nullptr);
  PressOn(&window->PlayList(), Qt::Key_1);
  // Loading deck A and completing its open starts the automix timer while the box is up. Accepting
  // the box must stop it again.
  Player(kDeckA).CompleteOpen(60);  // a deck's open starts the timer meanwhile
  static_cast<QDialog*>(about)->accept();
  EXPECT_FALSE(automix.isActive());
}

}  // namespace
