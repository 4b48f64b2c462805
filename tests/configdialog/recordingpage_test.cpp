/*
 * Tests the recording page's round trip through a preferences store kept in memory: Open reads the
 * stored choices into the page, the page's handlers change them, and Apply writes them back so
 * that a second page opened on the same store shows them.
 */
#include "config/recordingpage.h"
#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "support/memorysettings.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordingPageTest, OpensAtFlac16WithTheDesktopKeptOutAndStoresTheChoices) {
  MemorySettings settings;
  PreferencesStore store{settings};
  RecordingPage page;
  page.Open(store);
  EXPECT_EQ(page.FormatIndex(), static_cast<int>(RecordingFormat::Flac16));
  EXPECT_FALSE(page.MediaKeysChecked());

  // Item 2 is stored as "wav" and reopens as RecordingFormat::Wav. Apply returns 0 when it stores
  // the choices.
  page.FormatChosen(2);
  page.MediaKeysClicked(true);
  EXPECT_EQ(page.Apply(store), 0);
  EXPECT_EQ(store.Read(prefs::RecordFormat), "wav");
  EXPECT_EQ(store.Read(prefs::MediaKeys), "1");

  RecordingPage reopened;
  reopened.Open(store);
  EXPECT_EQ(reopened.FormatIndex(), static_cast<int>(RecordingFormat::Wav));
  EXPECT_TRUE(reopened.MediaKeysChecked());
}

TEST(RecordingPageTest, AnUnknownStoredFormatOpensAsFlac16) {
  MemorySettings settings;
  PreferencesStore store{settings};
  // A stored value with no matching item falls back to the Flac16 item on Open.
  store.Write(prefs::RecordFormat, "mp3");
  RecordingPage page;
  page.Open(store);
  page.FormatChosen(7);  // no such item: the choice stays
  EXPECT_EQ(page.FormatIndex(), static_cast<int>(RecordingFormat::Flac16));
}

}  // namespace
