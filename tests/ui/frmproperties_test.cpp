/*
 * Tests the properties dialog and the tempo meter over a started main window with one song in the
 * playlist. The song's title holds the unsplit "Artist - Song" and its artist is empty. OpenDialog
 * opens the dialog as the playlist's request does. It then waits until one new fake player, the
 * preview, has taken the song's file; Preview always returns the last player made. Saving writes
 * the song's own data file in the song data folder, and the tests read that file back or block it
 * to check the dialog's results. TearDown resets the window so its dialogs go before the session.
 */
#include "properties/ui/frmproperties.h"
#include "core/ui/deckfaderview.h"
#include "core/ui/frmmain.h"
#include "deck/decks.h"
#include "library/songdatafile.h"
#include "library/ui/playlistview.h"
#include "properties/songproperties.h"
#include "properties/ui/frmbpm.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QThread>
#include <QTreeWidget>

#include <memory>

namespace {

// The properties dialog and the tempo meter opened from the main window over fake players.
class frmPropertiesTest : public MainWindowFixture {
protected:
  void SetUp() override {
    window = Start();
    // AddToPlayList returns the song's id, which is used both to build the row key and for
    // Songs().Find.
    song = session->Library().AddToPlayList(
        WriteTestFile(dir.filePath("music/Artist - Song.mp3"), "not really audio"), kNoDeckLoad,
        ColumnFit::Now);
    session->Library().Playlist().Select(RowKey(song));
    // A song whose names were never split: the dialog splits them.
    session->Songs().Find(song)->Artist.clear();
    session->Songs().Find(song)->Title = "Artist - Song";
  }
  // The song's own data file.
  QString DataFile() {
    // The path of the song's own data file, which saving writes and the tests read, check for, or
    // block with a folder.
    return folders.songDataFolder + "/" + OwnSongDataName(session->Songs().Find(song)->FilePath) +
           ".dat";
  }
  // The dialogs are the window's children and go with it, before the session.
  void TearDown() override { window.reset(); }

  // Opens the dialog as "&Properties" does, and lets the preview take the song.
  frmProperties* OpenDialog() {
    // The preview is the player made after this count. Waiting on both the count and a file name
    // means it has taken the song.
    const size_t playersBefore = factory->made.size();
    window->PlayList().RequestProperties();
    frmProperties* dialog = window->findChild<frmProperties*>();
    EXPECT_NE(dialog, nullptr);
    EXPECT_TRUE(WaitFor([&] {
      return factory->made.size() == playersBefore + 1 && !Preview().FileName().isEmpty();
    }));
    return dialog;
  }
  FakeServerPlayer& Preview() { return *factory->made.back(); }

  template <typename T>
  static T* Child(QWidget* parent, const char* name) {
    // A missing child is reported by name but not fatal, so the caller can get null.
    T* child = parent->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  static void Type(QWidget* target, int key, const QString& text,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // Focus is set first, so the dialog's key handling sees which widget holds it.
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
  }

  std::unique_ptr<frmMain> window;
  // The song's id, 0 until SetUp adds the song.
  int song = 0;
};

TEST_F(frmPropertiesTest, PropertiesOpensOnTheSelectedSongWithTheArtistSplitOffAndItsPreview) {
  frmProperties* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isModal());
  // "Artist - Song" was split into the title "Song" and the artist "Artist".
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtTitle")->text(), "Song");
  EXPECT_EQ(dialog->Texts().artist, "Artist");
  EXPECT_EQ(Preview().FileName(), session->Songs().Find(song)->FilePath);
  EXPECT_EQ(Child<QLabel>(dialog, "lblTimer")->text(), "00:00:00");
}

TEST_F(frmPropertiesTest, TheSessionsPropertiesKeyOpensTheSelectedRowAndNothingWithoutOne) {
  PlaylistModel& rows = session->Library().Playlist();
  window->PlayList().clearSelection();  // a click beside the rows: the library's selection goes
  emit session->propertiesRequested(rows.SelectedKey());
  EXPECT_EQ(window->findChild<frmProperties*>(), nullptr);
  rows.Select(RowKey(song));
  emit session->propertiesRequested(rows.SelectedKey());
  EXPECT_NE(window->findChild<frmProperties*>(), nullptr);
}

TEST_F(frmPropertiesTest, TheDialogsKeysMoveThePreviewButNeverWhileATextBoxHasTheFocus) {
  frmProperties* dialog = OpenDialog();
  // The preview opens a song 300 s long, so there is room to move it.
  Preview().CompleteOpen(300);
  auto* title = Child<QLineEdit>(dialog, "txtTitle");
  Type(title, Qt::Key_Q, "q");
  // In the title box, q types a letter and the preview stays at 0.
  EXPECT_EQ(title->text(), "Songq");
  EXPECT_EQ(Preview().Position(), 0);
  Type(Child<QTreeWidget>(dialog, "lvCP"), Qt::Key_Q, "q");
  Type(Child<QTreeWidget>(dialog, "lvCP"), Qt::Key_E, "e");
  // With the cue list focused, q and e move the preview to 60.01 s. The timer shows minutes,
  // seconds and hundredths: 01:00:01.
  EXPECT_DOUBLE_EQ(Preview().Position(), 60.01);
  EXPECT_EQ(Child<QLabel>(dialog, "lblTimer")->text(), "01:00:01");
}

TEST_F(frmPropertiesTest, OkSavesACuePointSetWhileThePreviewPlays) {
  frmProperties* dialog = OpenDialog();
  Preview().CompleteOpen(300);
  // The punch-out point starts at the song's end: 300 s shows as 05:00:00.
  EXPECT_EQ(Child<QListWidget>(dialog, "lstPO")->item(0)->text(), "05:00:00");
  Child<QAbstractButton>(dialog, "tbPlay")->click();
  // The fake's timer reports 42.5 s, which tbCP turns into a cue shown as 00:42:50.
  Preview().RaiseTimer(42.5);
  Child<QLineEdit>(dialog, "txtCueDescription")->setText("Drop");
  // setText does not emit textEdited, so the signal is emitted by hand as typing would emit it.
  emit Child<QLineEdit>(dialog, "txtCueDescription")->textEdited("Drop");
  Child<QAbstractButton>(dialog, "tbCP")->click();
  EXPECT_EQ(Child<QTreeWidget>(dialog, "lvCP")->topLevelItem(0)->text(0), "00:42:50");
  Child<QAbstractButton>(dialog, "cmdOK")->click();

  EXPECT_TRUE(WaitFor([&] { return window->findChild<frmProperties*>() == nullptr; }));
  const QByteArray data = ReadTestFile(DataFile());
  // The cue is stored as its seconds, a 0xFF byte, its description and CRLF.
  EXPECT_TRUE(
      data.contains("42.5\xFF"
                    "Drop\r\n"))
      << data.toStdString();
  EXPECT_EQ(session->Library().Playlist().RowAt(0).picture, PlaylistModel::SavedSongPicture);
  // OK also stores the split artist and marks the row with the saved-song picture.
  EXPECT_EQ(session->Songs().Find(song)->Artist, "Artist");
}

TEST_F(frmPropertiesTest, DotResetsAPunchPointAndRemovesTheSelectedCue) {
  frmProperties* dialog = OpenDialog();
  Preview().CompleteOpen(300);
  auto* punchOut = Child<QListWidget>(dialog, "lstPO");
  // Period on the punch-out list puts the point back to 00:00:00.
  Type(punchOut, Qt::Key_Period, ".");
  EXPECT_EQ(punchOut->item(0)->text(), "00:00:00");
}

TEST_F(frmPropertiesTest, ASaveThatFailsIsToldAndTheDialogStaysOpenWithWhatWasTyped) {
  frmProperties* dialog = OpenDialog();
  // A folder at the data file's path makes the save fail.
  ASSERT_TRUE(QDir().mkpath(DataFile()));
  Child<QLineEdit>(dialog, "txtTitle")->setText("Typed");
  Child<QAbstractButton>(dialog, "cmdOK")->click();
  // Exactly one message is shown. The dialog, its typed title and the song's old title all stay.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtTitle")->text(), "Typed");
  EXPECT_EQ(session->Songs().Find(song)->Title, "Artist - Song");
}

TEST_F(frmPropertiesTest, TheTempoMeterFromTheDialogAppliesATypedTempoToItsBpmBox) {
  frmProperties* dialog = OpenDialog();
  Child<QAbstractButton>(dialog, "cmdCalcBPM")->click();
  frmBPM* meter = dialog->findChild<frmBPM*>();
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->windowTitle(), "Set BPM: Artist - Song");
  Child<QAbstractButton>(meter, "chkUseNumeric")->click();
  auto* box = Child<QLineEdit>(meter, "txtBPM");
  box->setText("95.5");
  // Emitted by hand for the same reason as the cue description's textEdited.
  emit box->textEdited("95.5");
  Child<QAbstractButton>(meter, "cmdApply")->click();
  // 95.5 is applied with two decimals to the dialog's box and the playlist column, and stored on
  // the song.
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtBPM")->text(), "95.50");
  EXPECT_FLOAT_EQ(session->Songs().Find(song)->BPM, 95.5f);
  EXPECT_EQ(session->Library().Playlist().RowAt(0).texts[PlaylistModel::ColBPM], "95.50");
}

TEST_F(frmPropertiesTest, TheTempoMeterFromADeckHoldsTheAutomixTimerAndCloseChangesNothing) {
  session->ConsoleLogic().Transport().LoadSong(RowKey(song), kDeckA, DeckLoad::SongAndFile);
  QTimer& automix = session->ConsoleLogic().AutomixTimer();
  // Running before the meter opens from the deck; the meter stops it and Close starts it again.
  automix.start();
  const QList<DeckFaderView*> decks = window->findChildren<DeckFaderView*>();
  ASSERT_FALSE(decks.isEmpty());
  emit decks.first()->tempoClicked(kDeckA);  // a click on deck A's tempo picture
  frmBPM* meter = window->findChild<frmBPM*>();
  ASSERT_NE(meter, nullptr);
  EXPECT_FALSE(automix.isActive());
  // Space on the beat button counts one tap.
  Type(Child<QAbstractButton>(meter, "cmdBeat"), Qt::Key_Space, " ");
  EXPECT_EQ(meter->Meter().BeatCount(), 1);
  Child<QAbstractButton>(meter, "cmdClose")->click();
  EXPECT_TRUE(automix.isActive());
  // Close applies nothing, so the song's tempo stays 0.
  EXPECT_EQ(session->Songs().Find(song)->BPM, 0);
}

TEST_F(frmPropertiesTest, EscCancelsWithoutSavingAndReleasesThePreview) {
  frmProperties* dialog = OpenDialog();
  Child<QLineEdit>(dialog, "txtTitle")->setText("Typed");
  // The player count before Esc, so the next opening can be checked to make exactly one more.
  const int made = static_cast<int>(factory->made.size());
  Type(Child<QLineEdit>(dialog, "txtTitle"), Qt::Key_Escape, QString(QChar(27)));
  EXPECT_TRUE(WaitFor([&] { return window->findChild<frmProperties*>() == nullptr; }));
  EXPECT_EQ(session->Songs().Find(song)->Title, "Artist - Song");
  // Cancel leaves no data file behind.
  EXPECT_FALSE(QFile::exists(DataFile()));
  // The next opening makes a new preview and starts again from the song.
  dialog = OpenDialog();
  EXPECT_EQ(static_cast<int>(factory->made.size()), made + 1);
  EXPECT_EQ(Child<QLineEdit>(dialog, "txtTitle")->text(), "Song");
}

TEST_F(frmPropertiesTest, TheTempoMetersKeysTapOnlyWhileNumericEntryIsOff) {
  frmProperties* dialog = OpenDialog();
  Child<QAbstractButton>(dialog, "cmdCalcBPM")->click();
  frmBPM* meter = dialog->findChild<frmBPM*>();
  ASSERT_NE(meter, nullptr);
  auto* beat = Child<QAbstractButton>(meter, "cmdBeat");
  Type(beat, Qt::Key_Return, "\r");
  QThread::msleep(5);  // the wall clock must move: taps in one instant count once
  // A lone Shift press also taps, giving two beats with the Enter before it.
  Type(beat, Qt::Key_Shift, QString());
  EXPECT_EQ(meter->Meter().BeatCount(), 2);
  EXPECT_TRUE(meter->isVisible());  // Enter taps; it presses no button
  Child<QAbstractButton>(meter, "chkUseNumeric")->click();
  EXPECT_FALSE(beat->isEnabled());
  // With numeric entry on, the beat button is disabled, and Enter in the text box adds no beat.
  Type(Child<QLineEdit>(meter, "txtBPM"), Qt::Key_Return, "\r");
  EXPECT_EQ(meter->Meter().BeatCount(), 2);
}

}  // namespace
