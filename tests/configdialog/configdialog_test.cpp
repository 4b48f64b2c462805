/*
 * Tests ConfigDialog's crossfade, fade, punch and preset controls as plain state. Each test opens
 * the dialog on a PreferencesStore over MemorySettings, drives it through the handlers a user
 * would trigger, and reads back what the controls show or what Apply writes. MemorySettings
 * records the names of the keys written, so the order and the completeness of Apply's writes can
 * be compared. PresetFileFilter is checked on its own at the end.
 */
#include "config/configdialog.h"
#include "config/preferencesstore.h"
#include "support/memorysettings.h"

#include <gtest/gtest.h>

namespace {

class ConfigDialogTest : public ::testing::Test {
protected:
  ConfigDialog& Opened() {
    dialog.Open(store);
    return dialog;
  }

  MemorySettings settings;
  PreferencesStore store{settings};
  ConfigDialog dialog;
};

TEST_F(ConfigDialogTest, NothingStoredOpensWithTheDefaults) {
  const ConfigDialog& opened = Opened();
  EXPECT_EQ(opened.XFadingSeconds(), 5);
  EXPECT_EQ(opened.XFadePosText(), "Begin Crossfading 5 sec(s) Before:");
  EXPECT_EQ(opened.XFadingPointIndex(), ConfigDialog::PunchOut);
  EXPECT_TRUE(opened.XFadingPointEnabled());
  EXPECT_TRUE(opened.AutoFadeChecked());
  EXPECT_TRUE(opened.AutoFadeEnabled());
  EXPECT_TRUE(opened.AutoPunchInChecked());
  EXPECT_FALSE(opened.StopOnPunchOutChecked());
  EXPECT_EQ(opened.FadeTimingMs(), 5);
  EXPECT_EQ(opened.FadeTimingText(), "Fade Timing: 5 ms");
  for (int preset = 0; preset < ConfigDialog::kPresetCount; ++preset) {
    EXPECT_EQ(opened.Preset(preset), "");
  }
  EXPECT_FALSE(opened.Picture().greyed);
  // The picture offsets move 50 twips per crossfade second. At 5 s, shp1 is at 5 * 50 - 1965 and
  // shp2 at 1455 - 5 * 50.
  EXPECT_EQ(opened.Picture().shp1LeftTwips, 5 * 50 - 1965);
  EXPECT_EQ(opened.Picture().shp2LeftTwips, 1455 - 5 * 50);
}

TEST_F(ConfigDialogTest, SliderAtZeroGreysThePictureAndDisablesTheOptions) {
  ConfigDialog& opened = Opened();
  opened.XFadingMoved(7);
  // Zero greys the picture and puts both shapes at their zero-second offsets. The position label
  // keeps the last non-zero value, 7.
  opened.XFadingMoved(0);
  EXPECT_TRUE(opened.Picture().greyed);
  EXPECT_FALSE(opened.XFadingPointEnabled());
  EXPECT_FALSE(opened.AutoFadeEnabled());
  EXPECT_EQ(opened.XFadePosText(), "Begin Crossfading 7 sec(s) Before:");
  EXPECT_EQ(opened.Picture().shp1LeftTwips, -1965);
  EXPECT_EQ(opened.Picture().shp2LeftTwips, 1455);
  opened.XFadingMoved(3);
  EXPECT_FALSE(opened.Picture().greyed);
  EXPECT_TRUE(opened.XFadingPointEnabled());
  EXPECT_TRUE(opened.AutoFadeEnabled());
}

TEST_F(ConfigDialogTest, EndingPointDisablesAutoFadeAndPunchOutEnablesItAgain) {
  ConfigDialog& opened = Opened();
  // Choosing EndingPoint disables Auto Fade, and going back to PunchOut enables it again.
  opened.XFadingPointChosen(ConfigDialog::EndingPoint);
  EXPECT_FALSE(opened.AutoFadeEnabled());
  opened.XFadingPointChosen(ConfigDialog::PunchOut);
  EXPECT_TRUE(opened.AutoFadeEnabled());
}

TEST_F(ConfigDialogTest, StoredEndingPointOpensAtPunchOutAndIsStoredAsPunchOut) {
  // A stored 0 opens at PunchOut, so a plain Apply stores 1. Only an explicit EndingPoint choice
  // stores 0 again.
  settings.Set("XFadingPos", "0");
  Opened().Apply(store);
  EXPECT_EQ(store.Read(prefs::XFadingPos), "1");

  ConfigDialog again;
  again.Open(store);
  again.XFadingPointChosen(ConfigDialog::EndingPoint);
  again.Apply(store);
  EXPECT_EQ(store.Read(prefs::XFadingPos), "0");
}

TEST_F(ConfigDialogTest, DeleteInThePresetFieldStoresAnEmptyPreset) {
  for (int preset = 0; preset < ConfigDialog::kPresetCount; ++preset) {
    settings.Set(QStringLiteral("Preset%1").arg(preset), QStringLiteral("/s/%1.wav").arg(preset));
  }
  ConfigDialog& opened = Opened();
  opened.PresetDeleted(2);  // F11
  // Only preset 2 becomes empty; its neighbours keep their files.
  EXPECT_EQ(opened.Apply(store), 0);
  EXPECT_EQ(store.Read(prefs::Preset[2]), "");
  EXPECT_EQ(store.Read(prefs::Preset[1]), "/s/1.wav");
  EXPECT_EQ(store.Read(prefs::Preset[3]), "/s/3.wav");
}

TEST_F(ConfigDialogTest, ACancelledFileChoiceKeepsThePreset) {
  settings.Set("Preset0", "/s/a.wav");
  ConfigDialog& opened = Opened();
  // An empty path leaves the preset unchanged, and a real path replaces it.
  opened.PresetChosen(0, QString());
  EXPECT_EQ(opened.Preset(0), "/s/a.wav");
  opened.PresetChosen(0, "/s/b.flac");
  EXPECT_EQ(opened.Preset(0), "/s/b.flac");
}

TEST_F(ConfigDialogTest, ApplyWritesEveryKeyIncludingDisabledBoxes) {
  ConfigDialog& opened = Opened();
  opened.XFadingMoved(0);  // Auto Fade greyed but still written
  opened.AutoPunchInClicked(false);
  opened.FadeTimingMoved(100);
  opened.PresetChosen(3, "/s/x.ogg");
  EXPECT_EQ(opened.Apply(store), 0);
  // Every key is written once, in this order. Auto Fade is written too, though its box is disabled
  // at zero seconds.
  const QStringList expected = {"XFading",        "XFadingPos", "AutoFade", "AutoPunchIn",
                                "StopOnPunchOut", "FadeTiming", "Preset0",  "Preset1",
                                "Preset2",        "Preset3"};
  EXPECT_EQ(settings.writes, expected);
  EXPECT_EQ(store.Read(prefs::XFading), "0");
  EXPECT_EQ(store.Read(prefs::AutoFade), "1");
  EXPECT_EQ(store.Read(prefs::AutoPunchIn), "0");
  EXPECT_EQ(store.Read(prefs::FadeTiming), "100");
  EXPECT_EQ(store.Read(prefs::Preset[3]), "/s/x.ogg");
}

TEST_F(ConfigDialogTest, WarningsTellHowStopOnPunchOutAndAutoFadeMeet) {
  ConfigDialog& opened = Opened();  // Auto Fade checked and enabled
  // Checking Stop On PunchOut while Auto Fade is on returns a warning, and so does checking Auto
  // Fade while Stop On PunchOut is on. Unchecking either returns none.
  const std::optional<QString> stop = opened.StopOnPunchOutClicked(true);
  ASSERT_TRUE(stop);
  EXPECT_EQ(*stop, "Enabling this option will eliminate the Auto FadeIn/FadeOut effect");
  EXPECT_FALSE(opened.AutoFadeClicked(false));
  const std::optional<QString> fade = opened.AutoFadeClicked(true);
  ASSERT_TRUE(fade);
  EXPECT_EQ(*fade, "This option has no effect when the Stop On PunchOut setting is enabled");
  EXPECT_TRUE(opened.StopOnPunchOutChecked());  // the boxes stay as clicked
  EXPECT_FALSE(opened.StopOnPunchOutClicked(false));
}

TEST_F(ConfigDialogTest, StoredValuesOutsideTheSlidersAreHeldInside) {
  // 25 is held to the slider's top of 10 and 0 to the fade slider's bottom of 1. Text that is no
  // number leaves Auto Fade at its default, checked.
  settings.Set("XFading", "25");
  settings.Set("FadeTiming", "0");
  settings.Set("AutoFade", "junk");
  const ConfigDialog& opened = Opened();
  EXPECT_EQ(opened.XFadingSeconds(), 10);
  EXPECT_EQ(opened.FadeTimingMs(), 1);
  EXPECT_TRUE(opened.AutoFadeChecked());
}

}  // namespace

namespace {

TEST(PresetFileFilter, OffersTheClassicKindsAndTheEnginesNewerOnes) {
  const QString filter = PresetFileFilter();
  // The filter begins with the classic kinds and names mp3 exactly once.
  EXPECT_TRUE(filter.startsWith("Supported Media Files (*.wav *.snd *.au "));
  EXPECT_TRUE(filter.contains("*.asx"));
  EXPECT_TRUE(filter.contains("*.flac"));
  EXPECT_TRUE(filter.contains("*.opus"));
  EXPECT_EQ(filter.count("*.mp3"), 1);
}

}  // namespace
