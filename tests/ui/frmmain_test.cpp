/*
 * Tests the main window's start, shutdown and chrome against the fixture's fake players and an ini
 * file in a temporary folder. Start runs the session's start-up with stored settings already in
 * place. Shutdown writes what the controls show to the ini file and destroys the three players the
 * factory made. PaintRecorder watches labels through an event filter to check which texts start-up
 * paints and under which pointer.
 */
#include "core/ui/frmmain.h"
#include "core/ui/recordbutton.h"
#include "support/handrecordfeed.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QSettings>
#include <QSlider>
#include <QToolButton>

namespace {

class frmMainTest : public MainWindowFixture {
protected:
  // Finds a deck's volume slider without using object names. Sliders with a maximum of 6000 are
  // sorted by x, so index 0 is deck A and 1 is deck B. value() gives null for a deck that has no
  // such slider.
  QSlider* VolumeSlider(frmMain& window, int deck) {
    // The volume sliders are the ones with the 0..6000 range, deck A's left of deck B's.
    QList<QSlider*> sliders;
    for (QSlider* slider : window.findChildren<QSlider*>()) {
      if (slider->maximum() == 6000) {
        sliders.append(slider);
      }
    }
    std::sort(sliders.begin(), sliders.end(),
              [](QSlider* a, QSlider* b) { return a->x() < b->x(); });
    return sliders.value(deck);
  }
};

TEST_F(frmMainTest, StartsAfterItsTickWithThePlayersAndStoredSettings) {
  // Only deck A is stored, as 4800; deck B shows 3000, the value an untouched volume also saves.
  store.Write(prefs::VolA, "4800");
  store.Write(prefs::VolLock, "1");
  auto window = Start();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(window->windowTitle(), "Korvel");
  EXPECT_EQ(window->size(), QSize(775, 580));
  EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
  // Three players are made, and made[1] is the one deck B holds.
  ASSERT_EQ(factory->made.size(), 3u);
  EXPECT_EQ(session->Decks()[kDeckB].DeckPlayer, factory->made[1]);
  EXPECT_EQ(VolumeSlider(*window, kDeckA)->value(), 4800);
  EXPECT_EQ(VolumeSlider(*window, kDeckB)->value(), 3000);
  EXPECT_TRUE(window->findChild<QToolButton*>("tbVolLock")->isChecked());
  // The status texts are gone once start-up is through.
  EXPECT_TRUE(session->Controls().SongLine(kDeckA).isEmpty());
  EXPECT_TRUE(session->Controls().ArtistLine(kDeckA).isEmpty());
}

// Records what a label reads each time it is painted, and the window's pointer then.
class PaintRecorder : public QObject {
public:
  explicit PaintRecorder(QWidget& window) : window_(window) {}
  // Records only a change to a non-empty text, so repaints of the same text and empty texts add
  // nothing.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const QString text = static_cast<QLabel*>(watched)->text();
      QString& last = lastText_[watched];
      if (!text.isEmpty() && text != last) {
        painted.append(text);
        pointers.append(window_.cursor().shape());
      }
      // Updated even for an empty text, so a text that comes back after being cleared is recorded
      // again.
      last = text;
    }
    // Returning false lets the paint go on to the label.
    return false;
  }
  QStringList painted;  // each text once, when its label first paints it
  QList<Qt::CursorShape> pointers;

private:
  QWidget& window_;
  QHash<QObject*, QString> lastText_;
};

TEST_F(frmMainTest, StartUpTextsArePaintedInOrderUnderTheBusyPointer) {
  // Built here instead of through Start, so the filter is in place before show() begins start-up.
  frmMain window(MakeSession());
  PaintRecorder recorder(window);
  QWidget* deckA = window.findChild<QWidget*>("imgPlayer1_0");
  for (const char* line : {"lblSong", "lblArtist"}) {
    deckA->findChild<QLabel*>(line)->installEventFilter(&recorder);
  }
  window.show();
  ASSERT_TRUE(WaitFor([&] { return session->IsStarted(); }));
  EXPECT_EQ(recorder.painted,
            QStringList({"Initialazing...", "Loading Server Players", "Loading UI Settings"}));
  // All three texts are painted under the wait cursor, and the arrow is back once start-up is
  // through.
  EXPECT_EQ(recorder.pointers, QList<Qt::CursorShape>(3, Qt::WaitCursor));
  EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(frmMainTest, ShutdownWritesWhatTheControlsShowAndClosesThePlayers) {
  auto window = Start();
  VolumeSlider(*window, kDeckB)->setValue(1234);
  window->findChild<QToolButton*>("tbVolLock")->setChecked(true);
  // TrySet on deck A's time mode must return false; after shutdown, Player1TimeMode is still
  // expected as "1".
  ASSERT_FALSE(session->Surface().TrySet(kDeckA, Control::TimeMode, 1));
  int closed = 0;
  for (FakeServerPlayer* player : factory->made) {
    // Each fake player's destruction is counted, to check that Shutdown closes all three.
    QObject::connect(player, &QObject::destroyed, [&closed] { ++closed; });
  }
  session->Shutdown();
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(session->Decks()[kDeckA].DeckPlayer, nullptr);

  QSettings written(dir.filePath("Korvel.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Preferences/VolLock").toString(), "1");
  EXPECT_EQ(written.value("Preferences/VolA").toString(), "3000");
  EXPECT_EQ(written.value("Preferences/VolB").toString(), "1234");
  EXPECT_EQ(written.value("Preferences/Player1TimeMode").toString(), "1");
  EXPECT_EQ(written.value("Preferences/Player2TimeMode").toString(), "0");
}

// Key lock is remembered: a deck switched on at the last shutdown plays key-locked from the start.
TEST_F(frmMainTest, KeyLockComesBackAtTheNextStart) {
  // Written straight into the ini before Start, as the last shutdown would have left it.
  QSettings(dir.filePath("Korvel.ini"), QSettings::IniFormat)
      .setValue("Preferences/Player2KeyLock", "1");
  auto window = Start();
  EXPECT_FALSE(factory->made[kDeckA]->KeyLock());
  EXPECT_TRUE(factory->made[kDeckB]->KeyLock());
  EXPECT_TRUE(session->Decks()[kDeckB].KeyLocked());
  // A TrySet on deck A's key lock, which must return false, comes before shutdown; both decks then
  // save "1".
  ASSERT_FALSE(session->Surface().TrySet(kDeckA, Control::KeyLock, 1));
  session->Shutdown();
  QSettings written(dir.filePath("Korvel.ini"), QSettings::IniFormat);
  EXPECT_EQ(written.value("Preferences/Player1KeyLock").toString(), "1");
  EXPECT_EQ(written.value("Preferences/Player2KeyLock").toString(), "1");
}

TEST_F(frmMainTest, ADoubleClickOnTheClosePictureEndsTheSessionAndClosesTheWindow) {
  auto window = Start();
  std::vector<int> endedWith;
  QObject::connect(session.get(), &Session::ended, [&](int code) { endedWith.push_back(code); });
  auto* close = window->findChild<QWidget*>("imgClose");
  ASSERT_NE(close, nullptr);
  // A press and then a double-click at the picture's centre, sent directly. The double-click ends
  // the session with code 0 and hides the window.
  const QPointF at(close->width() / 2.0, close->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, close->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, close->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(close, &press);
  QApplication::sendEvent(close, &doubleClick);
  EXPECT_TRUE(session->IsShutDown());
  EXPECT_EQ(endedWith, std::vector<int>{0});
  EXPECT_FALSE(window->isVisible());
}

TEST_F(frmMainTest, TheRecordButtonRecordsAndShowsItsLampAndTime) {
  auto feed = std::make_shared<HandRecordFeed>();
  factory->masterFeed = feed;
  auto window = Start();
  auto* record = window->findChild<RecordButton*>("imgRecord");
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->Recording());
  record->click();
  EXPECT_TRUE(record->Recording());
  // 96000 frames of fake input, two seconds at 48000 a second, so the time text reaches 00:00:02.
  feed->PlayInTime(48000 * 2);
  EXPECT_TRUE(WaitFor([&] { return record->TimeText().startsWith("00:00:02 · "); }));
  record->click();
  EXPECT_FALSE(record->Recording());
  // Stopping resets the time text and leaves the recorded file on disk.
  EXPECT_EQ(record->TimeText(), "00:00:00");
  EXPECT_TRUE(QFileInfo::exists(session->Recording().LastPath()));
}

TEST_F(frmMainTest, AWindowManagerCloseShutsDownOnce) {
  auto window = Start();
  int ended = 0;
  QObject::connect(session.get(), &Session::ended, [&] { ++ended; });
  // The second close must not run shutdown again. ended fires once, and the ini holds deck A's
  // default of 3000.
  window->close();
  window->close();
  EXPECT_TRUE(session->IsShutDown());
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(QSettings(dir.filePath("Korvel.ini"), QSettings::IniFormat)
                .value("Preferences/VolA")
                .toString(),
            "3000");
}

}  // namespace
