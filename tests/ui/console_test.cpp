/*
 * Drives the main window, started over fake players through MainWindowFixture, with synthetic
 * drag, drop and mouse events and with direct calls on the panel and the control surface. Each
 * test then checks the session's playlist, players, decks and surface, or the geometry of the
 * window's widgets. Every test gets a new window from the constructor, and the destructor destroys
 * it before the fixture's session goes. Player(deck) indexes the factory's made list, so it relies
 * on the deck players sitting at the indices kDeckA and kDeckB. The free helpers DoubleClick and
 * VisibleControls serve several tests.
 */
#include "core/console.h"
#include "chrome/lowerpanel.h"
#include "chrome/windowoutline.h"
#include "config/preferencesstore.h"
#include "core/controlsurface.h"
#include "core/ui/detailstrip.h"
#include "core/ui/frmmain.h"
#include "core/ui/picturebutton.h"
#include "library/ui/playlistview.h"
#include "platform/inisettingsbackend.h"
#include "support/mainwindowfixture.h"
#include "widgets/twips.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>

namespace {

// The console window started with fake players and private settings and data folders.
class ConsoleWindowTest : public MainWindowFixture {
protected:
  // Start waits until the session reports it has started, so every test begins after start-up.
  ConsoleWindowTest() { window = Start(); }
  // Resetting here, before the base fixture's members are destroyed, keeps MainWindowFixture's
  // rule that the window goes before the session.
  ~ConsoleWindowTest() override { window.reset(); }

  // Creates an empty file under the fixture's temporary folder and returns its path.
  QString MediaFile(const QString& name) { return WriteTestFile(dir.filePath(name)); }
  QWidget* DeckArea(int deck) {
    // The deck number is appended to the name, as in imgPlayer1_0.
    return window->findChild<QWidget*>(QStringLiteral("imgPlayer1_%1").arg(deck));
  }
  // Sends the two events of a real drag in order, enter then drop, both at the target's centre,
  // with the given keys held.
  void Drop(QWidget* target, QMimeData* data, Qt::KeyboardModifiers modifiers) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &dropped);
  }
  // The player is owned by the session; the reference is good only while the session lives.
  FakeServerPlayer& Player(int deck) { return *factory->made[deck]; }

  std::unique_ptr<frmMain> window;
};

// The song line expects "First" from the name "one - first.mp3". DeckSong 1 is the first of the
// three rows added.
TEST_F(ConsoleWindowTest, ThreeFilesDroppedOnDeckBWithCtrlAreAddedAndTheFirstIsLoaded) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(MediaFile("one - first.mp3")),
                QUrl::fromLocalFile(MediaFile("two.mp3")),
                QUrl::fromLocalFile(MediaFile("three.wav"))});
  Drop(DeckArea(kDeckB), &data, Qt::ControlModifier);

  EXPECT_EQ(session->Library().Playlist().RowCount(), 3);
  EXPECT_EQ(Player(kDeckB).FileName(), dir.filePath("one - first.mp3"));
  EXPECT_TRUE(Player(kDeckA).FileName().isEmpty());
  EXPECT_EQ(session->Controls().SongLine(kDeckB), "First");
  EXPECT_EQ(session->Decks()[kDeckB].DeckSong, 1);
}

// Only a drop with Ctrl alone loads a deck. Ctrl+Shift with a URL and no key with a path as text
// each add one row, hence two. The text ":1" under Ctrl is a row key and adds nothing.
TEST_F(ConsoleWindowTest, DropsWithoutExactlyCtrlOnlyAddAndARowKeyIsIgnored) {
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(MediaFile("a.mp3"))});
  Drop(DeckArea(kDeckA), &files, Qt::ControlModifier | Qt::ShiftModifier);
  QMimeData path;
  path.setText(MediaFile("b.mp3"));
  Drop(DeckArea(kDeckA), &path, Qt::NoModifier);
  QMimeData rowKey;
  rowKey.setText(":1");
  Drop(DeckArea(kDeckA), &rowKey, Qt::ControlModifier);

  EXPECT_EQ(session->Library().Playlist().RowCount(), 2);
  EXPECT_TRUE(Player(kDeckA).FileName().isEmpty());
}

TEST_F(ConsoleWindowTest, TheOutlineFollowsTheLowerPanel) {
  // Points in the window: a deck display, the short panel, the tall panel's bottom, and the
  // corner outside every shape.
  const QPoint deck(200, 100), shortPanel(400, 300), tallPanel(400, 500), corner(2, 2);
  // mask() is the window's shaped outline. With the panel closed, the short-panel point and the
  // corner lie outside it.
  QRegion outline = window->mask();
  EXPECT_TRUE(outline.contains(deck));
  EXPECT_FALSE(outline.contains(shortPanel));
  EXPECT_FALSE(outline.contains(corner));

  // ExplorerPressed opens the tall panel with the playlist; MixerClicked then turns it into the
  // short panel, hiding the playlist and the tall panel's bottom.
  window->Panel().ExplorerPressed(Qt::NoModifier);
  outline = window->mask();
  EXPECT_TRUE(outline.contains(shortPanel));
  EXPECT_TRUE(outline.contains(tallPanel));
  EXPECT_TRUE(window->PlayList().isVisible());

  window->Panel().MixerClicked();
  outline = window->mask();
  EXPECT_TRUE(outline.contains(shortPanel));
  EXPECT_FALSE(outline.contains(tallPanel));
  EXPECT_FALSE(window->PlayList().isVisible());
  EXPECT_FALSE(outline.contains(corner));
}

TEST_F(ConsoleWindowTest, TheTransportPicturesPlayTheDeck) {
  session->Library().AddToPlayList(MediaFile("song.mp3"), kDeckA, ColumnFit::Now);
  // The fake refuses Run without an open file, so the open must be completed before play is
  // pressed.
  Player(kDeckA).CompleteOpen(100);
  auto* play = window->findChild<QWidget*>("imgPlayer1_0")->findChild<PictureButton*>("imgPlay1");
  ASSERT_NE(play, nullptr);
  const QPointF centre(play->width() / 2.0, play->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, centre, play->mapToGlobal(centre), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(play, &press);
  // The pressed picture shows before release; the deck is checked as running only after release.
  EXPECT_EQ(play->Picture(), ":/transport/103.svg");
  QMouseEvent release(QEvent::MouseButtonRelease, centre, play->mapToGlobal(centre), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(play, &release);
  EXPECT_EQ(play->Picture(), ":/transport/104.svg");
  EXPECT_EQ(Player(kDeckA).State(), ServerPlayer::Running);
}

// The mouse events of a real double click on a widget: press, release, double click, release.
void DoubleClick(QWidget* target) {
  // Each event goes to the target's centre. The button is held during the press and the double
  // click, and released on the two releases.
  const QPointF centre(target->width() / 2.0, target->height() / 2.0);
  const QPointF global = target->mapToGlobal(centre);
  const struct {
    QEvent::Type type;
    Qt::MouseButtons held;
  } steps[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
               {QEvent::MouseButtonRelease, Qt::NoButton},
               {QEvent::MouseButtonDblClick, Qt::LeftButton},
               {QEvent::MouseButtonRelease, Qt::NoButton}};
  for (const auto& step : steps) {
    QMouseEvent event(step.type, centre, global, Qt::LeftButton, step.held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
}

// A double click brings two presses, one of them a double-click event. One Run and no Pause means
// the second press does not toggle the deck back.
TEST_F(ConsoleWindowTest, ADoubleClickOnPlayOrMuteActsOnce) {
  session->Library().AddToPlayList(MediaFile("song.mp3"), kDeckA, ColumnFit::Now);
  Player(kDeckA).CompleteOpen(100);
  auto* play = DeckArea(kDeckA)->findChild<PictureButton*>("imgPlay1");
  ASSERT_NE(play, nullptr);
  DoubleClick(play);
  EXPECT_EQ(Player(kDeckA).Calls().count("Run"), 1);
  EXPECT_EQ(Player(kDeckA).Calls().count("Pause"), 0);
  EXPECT_EQ(Player(kDeckA).State(), ServerPlayer::Running);

  // Deck A's fader buttons come first: fade out, mute, fade in.
  const QList<PictureButton*> faders = window->findChildren<PictureButton*>("btnFaders");
  // Three fader buttons per deck, two decks.
  ASSERT_EQ(faders.size(), 6);
  DoubleClick(faders[1]);
  EXPECT_TRUE(Player(kDeckA).Mute());
  EXPECT_TRUE(session->Controls().MuteLamp(kDeckA));
}

// Each pitch slider has its key-lock button next to it, clear of every other control; a click
// switches that deck's key lock and the button shows it down while on.
TEST_F(ConsoleWindowTest, TheKeyLockButtonsSitByThePitchSlidersAndSwitchTheirDeck) {
  const QList<PictureButton*> buttons = window->findChildren<PictureButton*>("imgKeyLock");
  const QList<QWidget*> sliders = window->findChildren<QWidget*>("sldPitch");
  ASSERT_EQ(buttons.size(), 2);
  ASSERT_EQ(sliders.size(), 2);
  for (const int deck : {kDeckA, kDeckB}) {
    // Assumes findChildren returns the buttons and sliders in deck order.
    PictureButton* button = buttons[deck];
    const QRect place = button->geometry();
    const QRect slider = sliders[deck]->geometry();
    // The button must lie horizontally within the slider, starting right of its left edge, and end
    // above the slider's middle.
    EXPECT_TRUE(place.left() > slider.left() && place.right() <= slider.right() &&
                place.bottom() < slider.top() + slider.height() / 2)
        << deck;
    // Only the window's direct children that are visible and named are checked. The "caption"
    // labels are left out.
    for (QWidget* other : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other != button && other->isVisibleTo(window.get()) && !other->objectName().isEmpty() &&
          other->objectName() != "caption") {
        EXPECT_FALSE(other->geometry().intersects(place))
            << deck << " " << other->objectName().toStdString();
      }
    }
    const QString up = button->Picture();
    const QPointF centre(button->width() / 2.0, button->height() / 2.0);
    // A left press and release at the centre count as one click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, centre, button->mapToGlobal(centre), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(button, &event);
    }
    EXPECT_TRUE(session->Decks()[deck].KeyLocked());
    EXPECT_TRUE(Player(deck).KeyLock());
    EXPECT_NE(button->Picture(), up);
  }
}

TEST_F(ConsoleWindowTest, TheTimeModeBoxStoresTheConsolesModes) {
  auto* box = DeckArea(kDeckB)->findChild<QCheckBox*>("chkTimeMode");
  ASSERT_NE(box, nullptr);
  const Deck& deck = session->Decks()[kDeckB];
  ControlSurface& surface = session->Surface();
  // Every TrySet here is asserted to return false, which these tests take as the value being
  // applied.
  ASSERT_FALSE(surface.TrySet(kDeckB, Control::TimeMode, 0));
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
  // A click from 0 goes to 1 and back to 0. Stored 1 shows checked and 2 partially checked; a
  // click from either goes to 0.
  box->click();  // elapsed -> remaining, pressed
  EXPECT_EQ(deck.TimeMode(), 1);
  EXPECT_EQ(box->checkState(), Qt::Checked);
  box->click();
  EXPECT_EQ(deck.TimeMode(), 0);

  // A stored mode shows its own look: 1 pressed, 2 greyed; a click from either is elapsed.
  ASSERT_FALSE(surface.TrySet(kDeckB, Control::TimeMode, 1));
  EXPECT_EQ(box->checkState(), Qt::Checked);
  ASSERT_FALSE(surface.TrySet(kDeckB, Control::TimeMode, 2));
  EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
  box->click();
  EXPECT_EQ(deck.TimeMode(), 0);
}

TEST_F(ConsoleWindowTest, TheFaderCaptionsReadVolumeAndPitch) {
  QStringList captions;
  // Two labels per deck, in deck order, Volume then Pitch.
  for (const QLabel* caption : window->findChildren<QLabel*>("caption")) {
    captions.append(caption->text());
  }
  EXPECT_EQ(captions, QStringList({"Volume", "Pitch", "Volume", "Pitch"}));
}

TEST_F(ConsoleWindowTest, ThePlayModeButtonsShowEveryCaptionWhole) {
  window->show();
  window->Panel().ExplorerPressed(Qt::NoModifier);
  for (const char* name : {"tbVolLock", "tbSingle", "tbContinue", "tbShuffle"}) {
    const auto* button = window->findChild<QToolButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    // Activating the layout makes the geometry current before the width is compared with sizeHint.
    if (QLayout* layout = button->parentWidget()->layout()) {
      layout->activate();
    }
    EXPECT_GE(button->width(), button->sizeHint().width()) << name;
    EXPECT_LE(button->geometry().right(), button->parentWidget()->rect().right()) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }
}

// What a DJ can press or move on the console, and the detail waveforms a DJ reads the beats
// off, as the window shows them now.
QList<QWidget*> VisibleControls(QWidget& window) {
  QList<QWidget*> controls;
  // Counts buttons, picture buttons, sliders, item views and detail strips. widget->window() ==
  // &window drops widgets owned by other top-level windows such as menus and dialogs.
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    const bool control =
        qobject_cast<QAbstractButton*>(widget) || qobject_cast<PictureButton*>(widget) ||
        qobject_cast<QAbstractSlider*>(widget) || qobject_cast<QAbstractItemView*>(widget) ||
        qobject_cast<DetailStrip*>(widget);
    if (control && widget->isVisibleTo(&window) && widget->window() == &window) {
      controls.append(widget);
    }
  }
  return controls;
}

TEST_F(ConsoleWindowTest, NoControlCoversAnotherWithThePanelClosedOrShowingEitherSide) {
  window->show();
  const auto check = [&](const char* state) {
    const QList<QWidget*> controls = VisibleControls(*window);
    ASSERT_FALSE(controls.isEmpty());
    // Each pair is compared once in window coordinates. A control nested inside another is
    // skipped, since a child always lies within its parent.
    for (int i = 0; i < controls.size(); ++i) {
      const QRect a(controls[i]->mapTo(window.get(), QPoint()), controls[i]->size());
      for (int j = i + 1; j < controls.size(); ++j) {
        if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) {
          continue;
        }
        const QRect b(controls[j]->mapTo(window.get(), QPoint()), controls[j]->size());
        EXPECT_FALSE(a.intersects(b))
            << state << ": " << controls[i]->objectName().toStdString() << " and "
            << controls[j]->objectName().toStdString() << " overlap";
      }
    }
  };
  check("closed");
  window->Panel().ExplorerPressed(Qt::NoModifier);
  check("playlist");
  window->Panel().MixerClicked();
  check("mixer");
}

TEST_F(ConsoleWindowTest, TheDetailStripsLieOneAboveTheOtherAtTheFootOfTheOpenPanel) {
  window->show();
  DetailStrip* deckA = window->findChild<DetailStrip*>("picDetail_0");
  DetailStrip* deckB = window->findChild<DetailStrip*>("picDetail_1");
  ASSERT_NE(deckA, nullptr);
  ASSERT_NE(deckB, nullptr);
  // With the panel closed, the strips are hidden.
  EXPECT_FALSE(deckA->isVisible());  // the compact console keeps its size
  const auto lined = [&](const char* state) {
    SCOPED_TRACE(state);
    ASSERT_TRUE(deckA->isVisible());
    ASSERT_TRUE(deckB->isVisible());
    // The same scale and centre line, deck B just below deck A, both inside the panel's shape.
    EXPECT_EQ(deckA->x(), deckB->x());
    EXPECT_EQ(deckA->width(), deckB->width());
    // Deck B starts below deck A's bottom row with a gap under 8 pixels, for example deckA bottom
    // 400 and deckB y 403.
    EXPECT_GT(deckB->y(), deckA->geometry().bottom());
    EXPECT_LT(deckB->y() - deckA->geometry().bottom(), 8);
    // TwipRect converts the panel shape's twips to pixels for the containment check.
    const QRect panel = TwipRect(window->Outline().Shape("shpMixer2")->twips);
    EXPECT_TRUE(panel.contains(deckA->geometry().united(deckB->geometry()))) << state;
  };
  window->Panel().MixerClicked();
  lined("mixer");
  window->Panel().ExplorerPressed(Qt::NoModifier);
  lined("playlist");
  EXPECT_LT(window->PlayList().geometry().bottom(), deckA->y());

  // Hidden by the DJ: the playlist and the short panel take their room back.
  ASSERT_FALSE(session->Surface().TrySet(ControlAddress::kNoDeck, Control::DetailWaveforms, 0));
  EXPECT_FALSE(deckA->isVisible());
  EXPECT_FALSE(deckB->isVisible());
  // With the strips hidden, the playlist gets back its full rectangle.
  EXPECT_EQ(window->PlayList().geometry(), QRect(60, 247, 648, 324));
  EXPECT_FALSE(window->findChild<QAction*>("mnuDetailWaveforms")->isChecked());
  window->Panel().MixerClicked();
  // The panel's shape shrinks back to the short height.
  EXPECT_EQ(window->Outline().Shape("shpMixer2")->twips.height(), WindowOutline::kShortPanelTwips);
  // Checking the menu action sets the surface value back to 1, so the menu and the surface follow
  // each other both ways.
  window->findChild<QAction*>("mnuDetailWaveforms")->setChecked(true);
  EXPECT_TRUE(deckA->isVisible());
  EXPECT_EQ(session->Surface().Value({ControlAddress::kNoDeck, Control::DetailWaveforms}), 1);
}

TEST_F(ConsoleWindowTest, TextFromFilesIsShownAsPlainText) {
  session->Library().AddToPlayList(MediaFile("song.mp3"), kDeckA, ColumnFit::Now);
  // After a failed open, the artist label shows the error description unchanged, markup included.
  Player(kDeckA).RaiseError(7, "<b>bold</b> <img src=x>");
  auto* artist = DeckArea(kDeckA)->findChild<QLabel*>("lblArtist");
  EXPECT_EQ(artist->text(), "<b>bold</b> <img src=x>");
  for (const char* name : {"lblSong", "lblArtist", "lblGen"}) {
    // Deck B's labels are checked too; each is plain text, so markup never renders.
    EXPECT_EQ(DeckArea(kDeckB)->findChild<QLabel*>(name)->textFormat(), Qt::PlainText) << name;
  }
}

TEST_F(ConsoleWindowTest, TheAboutBoxHoldsTheAutomixTimerWhileItIsOpen) {
  QWidget* about = nullptr;
  // The signal hands over the box. Since the emit returns with the box open, the box does not run
  // a blocking loop.
  QObject::connect(window.get(), &frmMain::aboutBoxOpened, [&](QWidget* box) { about = box; });
  QTimer& automix = session->ConsoleLogic().AutomixTimer();
  ASSERT_TRUE(automix.isActive());
  // Emitting clicked skips the mouse events; only the button's reaction is tested.
  emit window->findChild<PictureButton*>("imgAbout")->clicked();
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(automix.isActive());
  EXPECT_TRUE(about->findChild<QLabel*>("lblVersion")->text().startsWith("Version "));
  EXPECT_TRUE(about->findChild<QLabel*>("lblLicence")->text().contains("version 2 or any later"));
  static_cast<QDialog*>(about)->accept();
  EXPECT_TRUE(automix.isActive());

  // A timer that was stopped stays stopped.
  automix.stop();
  emit window->findChild<PictureButton*>("imgAbout")->clicked();
  static_cast<QDialog*>(about)->accept();
  EXPECT_FALSE(automix.isActive());
}

TEST_F(ConsoleWindowTest, TheRightButtonOnTheBackgroundOpensTheConfigurationMenu) {
  // The point is background, so the press reaches the window rather than a child control.
  const QPointF at(400, 20);  // the top bar between the tabs is background
  QMouseEvent press(QEvent::MouseButtonPress, at, window->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &press);
  QMenu* menu = window->findChild<QMenu*>("mnuConfig");
  ASSERT_NE(menu, nullptr);
  // The menu pops up through the event loop, so the test waits for it.
  EXPECT_TRUE(WaitFor([&] { return menu->isVisible(); }));
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Configuration");
  EXPECT_EQ(menu->actions()[1]->text(), "Detail Waveforms");
  // The strips are shown at start, so the action starts checked.
  EXPECT_TRUE(menu->actions()[1]->isChecked());  // shown unless the DJ hid them
  menu->close();
}

}  // namespace
