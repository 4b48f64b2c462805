/*
 * Tests the configuration dialog as the menu opens it over a started main window, against the
 * fixture's preference store. Values written to the store before Start show in the controls. OK
 * writes the controls back and applies them to the running session at once, while Cancel writes
 * nothing. The audio page runs against a fake output whose device list and reopen results are
 * delivered by hand, so each step of the asynchronous reopen can be checked between calls.
 */
#include "config/ui/frmconfig.h"
#include "chrome/ui/frmmenus.h"
#include "support/fakeaudiooutput.h"
#include "support/mainwindowfixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>

namespace {

class frmConfigTest : public MainWindowFixture {
protected:
  // The dialog as the configuration menu opens it over a started console.
  frmConfig* OpenFromMenu(frmMain& window) {
    // The menu is triggered by emitting its signal directly. The dialog is then found as a child
    // of the window.
    emit window.findChild<frmMenus*>()->configDialogClicked();
    auto* dialog = window.findChild<frmConfig*>();
    EXPECT_TRUE(dialog && dialog->isVisible());
    return dialog;
  }
};

TEST_F(frmConfigTest, TheMenuOpensTheDialogShowingTheStoredValues) {
  // With crossfading stored as 0, the dialog opens with the fading point and autofade controls
  // disabled until the slider moves.
  store.Write(prefs::XFading, "0");
  store.Write(prefs::Preset[1], "/s/b.wav");
  auto window = Start();
  frmConfig* dialog = OpenFromMenu(*window);
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->windowTitle(), "Configuration");
  EXPECT_EQ(dialog->findChild<QSlider*>("sldxFading")->value(), 0);
  EXPECT_FALSE(dialog->findChild<QComboBox*>("cmbXFadingPoint")->isEnabled());
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("chkAutofade")->isEnabled());
  EXPECT_EQ(dialog->findChild<QComboBox*>("cmbXFadingPoint")->currentText(), "PunchOut");
  EXPECT_EQ(dialog->SampleField(1)->text(), "/s/b.wav");
  dialog->findChild<QSlider*>("sldxFading")->setValue(4);
  EXPECT_TRUE(dialog->findChild<QCheckBox*>("chkAutofade")->isEnabled());
  // Cancel after moving the slider to 4 must leave the stored 0 untouched.
  dialog->findChild<QPushButton*>("cmdCancel")->click();
  EXPECT_EQ(store.Read(prefs::XFading), "0");  // Cancel writes nothing
}

TEST_F(frmConfigTest, DeleteInTheF11FieldThenOkStoresItEmptyAndTheFadersTickAtOnce) {
  store.Write(prefs::Preset[2], "/s/c.wav");
  auto window = Start();
  frmConfig* dialog = OpenFromMenu(*window);
  ASSERT_TRUE(dialog);
  // Both the press and the release are sent, and the field is checked for empty text after the
  // pair.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(dialog->SampleField(2), &press);
  QApplication::sendEvent(dialog->SampleField(2), &release);
  EXPECT_EQ(dialog->SampleField(2)->text(), "");
  // After OK, the fade timing of 100 must reach the store as "100" and both decks' fader intervals
  // as 100 ms.
  dialog->findChild<QSlider*>("sldfadeTiming")->setValue(100);
  dialog->findChild<QPushButton*>("cmdOK")->click();
  EXPECT_EQ(store.Read(prefs::Preset[2]), "");
  EXPECT_EQ(store.Read(prefs::FadeTiming), "100");
  EXPECT_EQ(session->ConsoleLogic().Faders().FaderIntervalMs(kDeckA), 100);
  EXPECT_EQ(session->ConsoleLogic().Faders().FaderIntervalMs(kDeckB), 100);
}

TEST_F(frmConfigTest, LevelSongsIsOffAtFirstAndOkLevelsTheDecksAtOnce) {
  auto window = Start();
  frmConfig* dialog = OpenFromMenu(*window);
  ASSERT_TRUE(dialog);
  auto* level = dialog->findChild<QCheckBox*>("chkLevelSongs");
  auto* target = dialog->findChild<QSpinBox*>("spnLevelTarget");
  ASSERT_TRUE(level && target);
  EXPECT_EQ(level->text(), "Level songs to");
  EXPECT_FALSE(level->isChecked());
  // -14 is the default target, shown with its unit suffix while the box is still disabled.
  EXPECT_EQ(target->text(), "-14 LUFS");
  EXPECT_FALSE(target->isEnabled());
  EXPECT_EQ(target->minimum(), -23);
  EXPECT_EQ(target->maximum(), -8);
  // Checking the box enables the target. OK then stores the flag as "1", stores the value, and
  // passes -16 to the session's leveling.
  level->click();
  EXPECT_TRUE(target->isEnabled());
  target->setValue(-16);
  dialog->findChild<QPushButton*>("cmdOK")->click();
  EXPECT_EQ(store.Read(prefs::LevelSongs), "1");
  EXPECT_EQ(store.Read(prefs::LevelTarget), "-16");
  EXPECT_EQ(session->Leveling().Target(), -16);
}

// The page looks for the devices and waits for a reopen without holding up the window: OK
// returns at once, and the dialog closes once the chosen device plays.
TEST_F(frmConfigTest, AudioPageSaysTheDeviceWasLostAndOkOnOneThatOpensResumesSound) {
  auto output = std::make_shared<FakeAudioOutput>();
  // The fake lists two devices, but the combo box ends up holding three. Index 1 is "pulse", index
  // 2 is "hw:Broken", and the page adds one more entry at index 0.
  output->devices = {"pulse", "hw:Broken"};
  output->failures["hw:Broken"] = "the sound device \"hw:Broken\" could not be opened (busy)";
  // The fake starts on its null output with this reason, and the page shows it as the no-sound
  // message.
  output->onNull = true;
  output->nullReason = "the sound device stopped";
  factory->outputControl = output;
  auto window = Start();
  frmConfig* dialog = OpenFromMenu(*window);
  ASSERT_TRUE(dialog);
  auto* devices = dialog->findChild<QComboBox*>("cmbAudioDevice");
  auto* status = dialog->findChild<QLabel*>("lblAudioStatus");
  auto* ok = dialog->findChild<QPushButton*>("cmdOK");
  // Until the fake delivers its device list, the page says it is still looking.
  EXPECT_EQ(status->text(), "Looking for devices…");
  output->DeliverDevices();
  EXPECT_EQ(devices->count(), 3);
  EXPECT_TRUE(status->text().startsWith("No sound: the sound device stopped."))
      << status->text().toStdString();

  devices->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
  // would emit it.
  emit devices->activated(2);
  ok->click();
  // OK disables itself while the reopen runs; FinishReopens completes the reopen and enables it
  // again.
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_EQ(status->text(), "Opening \"hw:Broken\"…");
  output->FinishReopens();
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_TRUE(dialog->isVisible());  // the page says why; nothing is lost
  // A failed open leaves the dialog up on the audio tab, index 3, with the device's failure text.
  // The output stays null and no device is stored.
  EXPECT_EQ(dialog->findChild<QTabBar*>("tsPages")->currentIndex(), 3);
  EXPECT_TRUE(status->text().contains("could not be opened (busy)"))
      << status->text().toStdString();
  EXPECT_TRUE(output->onNull);
  EXPECT_EQ(store.Read(prefs::AudioDevice), "");

  devices->setCurrentIndex(1);
  emit devices->activated(1);
  ok->click();
  // The dialog stays open until the reopen of "pulse" finishes, then closes with that device
  // playing and stored.
  EXPECT_TRUE(dialog->isVisible());
  output->FinishReopens();
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(output->onNull);
  EXPECT_EQ(output->device, "pulse");
  EXPECT_EQ(store.Read(prefs::AudioDevice), "pulse");
}

}  // namespace
