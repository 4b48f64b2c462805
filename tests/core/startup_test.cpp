/*
 * Tests the start-up and shutdown steps around stored preferences and the audio players.
 * RestoreSettings reads keys from a PreferencesStore over in-memory settings into ConsoleControls
 * and Decks, and reports a failure through RecordingMessages. The tests cover the defaults,
 * clamping, and a bad value stopping the restore at that key. SaveSettingsAtShutdown is checked to
 * attempt every key even when some writes fail. CreatePlayers is checked to build three players
 * through a fake factory, and to leave the decks without players when one is missing or errors.
 */
#include "core/startup.h"
#include "config/preferencesstore.h"
#include "core/consolecontrols.h"
#include "deck/decks.h"
#include "support/fakeserverplayer.h"
#include "support/memorysettings.h"
#include "support/recordingmessages.h"

#include <gtest/gtest.h>

namespace {

class RestoreSettingsTest : public ::testing::Test {
protected:
  void Restore() { RestoreSettings(store, controls, decks, messages); }

  MemorySettings settings;
  PreferencesStore store{settings};
  ConsoleControls controls;
  Decks decks;
  RecordingMessages messages;
};

// With nothing stored: crossfade 5 s, fader interval 5 ms, and both volumes at 3000, which lights
// 6 level lines. There is no volume lock and time mode 0 on both decks. Deck B's play picture is
// 104 while deck A has none, and the artist line says the UI settings are loading.
TEST_F(RestoreSettingsTest, NothingStoredGivesTheDefaults) {
  Restore();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(decks.LiveCrossfadeSeconds, 5);
  EXPECT_EQ(decks[kDeckA].FaderIntervalMs(), 5);
  EXPECT_EQ(decks[kDeckB].FaderIntervalMs(), 5);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 3000);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 3000);
  EXPECT_FALSE(controls.VolumeLocked());
  EXPECT_EQ(decks[kDeckA].TimeMode(), 0);
  EXPECT_EQ(decks[kDeckB].TimeMode(), 0);
  EXPECT_EQ(controls.TransportPicture(kDeckB, ConsoleControls::ImgPlay), 104);
  EXPECT_EQ(controls.TransportPicture(kDeckA, ConsoleControls::ImgPlay),
            ConsoleControls::kNoPicture);
  EXPECT_EQ(controls.LitLevelLines(kDeckA), 6);
  EXPECT_EQ(controls.ArtistLine(kDeckA), "Loading UI Settings");
}

// Volume 6000 lights 10 lines and 0 lights 1, against 6 at the default 3000. Key lock is per deck:
// only Player2KeyLock is stored, so only deck B is locked.
TEST_F(RestoreSettingsTest, StoredValuesLandInTheirControls) {
  settings.Set("XFading", "8");
  settings.Set("FadeTiming", "20");
  settings.Set("VolA", "6000");
  settings.Set("VolB", "0");
  settings.Set("VolLock", "1");
  settings.Set("Player1TimeMode", "1");
  settings.Set("Player2TimeMode", "1");
  settings.Set("Player2KeyLock", "1");
  Restore();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(decks[kDeckA].KeyLocked());
  EXPECT_TRUE(decks[kDeckB].KeyLocked());
  EXPECT_EQ(decks.LiveCrossfadeSeconds, 8);
  EXPECT_EQ(decks[kDeckB].FaderIntervalMs(), 20);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 6000);
  EXPECT_EQ(controls.LitLevelLines(kDeckA), 10);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 0);
  EXPECT_EQ(controls.LitLevelLines(kDeckB), 1);
  EXPECT_TRUE(controls.VolumeLocked());
  EXPECT_EQ(decks[kDeckA].TimeMode(), 1);
}

// Out-of-range numbers here are clamped rather than rejected, so no message appears. Crossfade 50
// becomes 10, fade timing 0 becomes 1, and AutoFade, not stored, keeps its default.
TEST_F(RestoreSettingsTest, CrossfadeAndFadeTimingOutsideTheDialogsRangeAreHeldInsideIt) {
  settings.Set("XFading", "50");
  settings.Set("FadeTiming", "0");
  settings.Set("XFadingPos", "1");
  settings.Set("StopOnPunchOut", "1");
  settings.Set("AutoPunchIn", "0");
  Restore();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(decks.LiveCrossfadeSeconds, 10);
  EXPECT_EQ(decks[kDeckA].FaderIntervalMs(), 1);
  EXPECT_TRUE(decks.LiveCrossfadeOptions.FromPunchOut);
  EXPECT_TRUE(decks.LiveCrossfadeOptions.AutoFade);  // the default
  EXPECT_TRUE(decks.LiveCrossfadeOptions.StopOnPunchOut);
  EXPECT_FALSE(decks.LiveCrossfadeOptions.AutoPunchIn);

  // The second Restore runs on the same objects: crossfade -3 becomes 0 and fade timing 5000
  // becomes 100.
  settings.Set("XFading", "-3");
  settings.Set("FadeTiming", "5000");
  Restore();
  EXPECT_EQ(decks.LiveCrossfadeSeconds, 0);
  EXPECT_EQ(decks[kDeckB].FaderIntervalMs(), 100);
}

// Unlike the crossfade, a volume of 6001 is not clamped. It gives error 380 in a single critical
// message, and the restore stops.
TEST_F(RestoreSettingsTest, VolumeAboveTheSliderStopsTheRestoreThere) {
  settings.Set("XFading", "3");
  settings.Set("VolA", "6001");
  settings.Set("VolB", "100");
  settings.Set("VolLock", "1");
  Restore();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Korvel Error");
  EXPECT_EQ(messages.shown[0].icon, UserMessages::Icon::Critical);
  EXPECT_EQ(messages.shown[0].text,
            "Korvel has been unable to load the saved settings or initialize the user UI. "
            "Error: 380/Invalid property value");
  // Read before the failing key: kept. After it: the window as laid out.
  EXPECT_EQ(decks.LiveCrossfadeSeconds, 3);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 3000);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 3000);
  EXPECT_FALSE(controls.VolumeLocked());
  // Deck A's time mode stays 2, not the 0 a full restore gives, so keys after the failure keep the
  // values the decks were built with. The same holds for deck B's cue picture.
  EXPECT_EQ(decks[kDeckA].TimeMode(), 2);
  EXPECT_EQ(decks[kDeckB].TimeMode(), 0);
  EXPECT_EQ(controls.TransportPicture(kDeckB, ConsoleControls::ImgCue),
            ConsoleControls::kNoPicture);
}

TEST_F(RestoreSettingsTest, TextThatIsNoNumberStopsAtThatKey) {
  struct Case {
    const char* key;
    const char* text;
    int crossfade;
    int volumeA;
  };
  // Each row stores VolA 1200 plus one bad key, and the crossfade and deck A volume show how far
  // the restore got. "five" in XFading stops it before the crossfade is set, leaving 0. A bad
  // AutoFade or XFadingPos stops it after the crossfade but before VolA. A time mode of 3 on deck
  // B stops it after VolA, so 1200 shows.
  const Case cases[] = {
      {"XFading", "five", 0, 3000},
      {"AutoFade", "yes", 5, 3000},
      {"XFadingPos", "99999", 5, 3000},
      {"Player2TimeMode", "3", 5, 1200},
  };
  for (const Case& c : cases) {
    // Objects are made anew for each row, so one row's partial restore cannot show in another.
    MemorySettings fresh;
    fresh.Set("VolA", "1200");
    fresh.Set(c.key, c.text);
    PreferencesStore freshStore(fresh);
    ConsoleControls freshControls;
    Decks freshDecks;
    RecordingMessages freshMessages;
    RestoreSettings(freshStore, freshControls, freshDecks, freshMessages);
    EXPECT_EQ(freshMessages.shown.size(), 1u) << c.key;
    EXPECT_EQ(freshDecks.LiveCrossfadeSeconds, c.crossfade) << c.key;
    EXPECT_EQ(freshDecks[kDeckA].VolumePosition(), c.volumeA) << c.key;
  }
}

// A key lock that is no switch is off, and the other settings are restored all the same.
TEST_F(RestoreSettingsTest, KeyLockThatIsNoSwitchIsOffAndTheRestoreGoesOn) {
  // Unlike AutoFade, a key lock that is no switch raises no error: it reads as off and no message
  // is shown.
  settings.Set("Player1KeyLock", "yes");
  settings.Set("Player2TimeMode", "1");
  Restore();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(decks[kDeckA].KeyLocked());
  EXPECT_EQ(decks[kDeckB].TimeMode(), 1);
}

TEST(SaveSettingsAtShutdown, EachWriteStandsAlone) {
  MemorySettings settings;
  // VolA and Player1TimeMode fail to write. The result 2 matches those two failures, yet all nine
  // keys are still attempted, in the order listed.
  settings.failingKeys = {"VolA", "Player1TimeMode"};
  PreferencesStore store(settings);
  ConsoleControls controls;
  Decks decks;
  // A falsy result means the setter took the value, as the saved 4500 later shows.
  ASSERT_FALSE(decks[kDeckB].TrySetVolumePosition(4500));
  controls.SetVolumeLocked(true);
  ASSERT_FALSE(decks[kDeckB].TrySetTimeMode(1));
  decks[kDeckB].SetKeyLocked(true);
  EXPECT_EQ(SaveSettingsAtShutdown(store, controls, decks), 2);
  EXPECT_EQ(settings.writes, QStringList({"VolLock", "Quantize", "DetailWaveforms", "VolA", "VolB",
                                          "Player1TimeMode", "Player2TimeMode", "Player1KeyLock",
                                          "Player2KeyLock"}));
  // Deck A's key lock is saved as 0 even though the Player1TimeMode write before it failed.
  EXPECT_EQ(settings.values["Preferences/Player1KeyLock"], "0");
  EXPECT_EQ(settings.values["Preferences/Player2KeyLock"], "1");
  EXPECT_EQ(settings.values["Preferences/VolLock"], "1");
  EXPECT_EQ(settings.values["Preferences/VolB"], "4500");
  EXPECT_EQ(settings.values["Preferences/Player2TimeMode"], "1");
}

class CreatePlayersTest : public ::testing::Test {
protected:
  CreatePlayersOutcome Create() {
    return CreatePlayers(factory, players, decks, controls, messages);
  }
  FakePlayerFactory factory;
  OwnedPlayers players;
  Decks decks;
  ConsoleControls controls;
  RecordingMessages messages;
};

// The factory's first, second and third players go to deck A, deck B and the preset player, in
// that order. ReleasePlayers then clears the decks' pointers and Player1.
TEST_F(CreatePlayersTest, AllThreeAreAssignedToTheirDecks) {
  EXPECT_EQ(Create(), CreatePlayersOutcome::Created);
  ASSERT_EQ(factory.made.size(), 3u);
  EXPECT_EQ(decks[kDeckA].DeckPlayer, factory.made[0]);
  EXPECT_EQ(decks[kDeckB].DeckPlayer, factory.made[1]);
  EXPECT_EQ(decks.PresetPlayer, factory.made[2]);
  EXPECT_EQ(controls.ArtistLine(kDeckA), "Loading Server Players");

  ReleasePlayers(players, decks);
  EXPECT_EQ(decks[kDeckA].DeckPlayer, nullptr);
  EXPECT_EQ(decks.PresetPlayer, nullptr);
  EXPECT_EQ(players.Player1, nullptr);
}

// A player the factory cannot make at all ends the program with a plain message, and no deck gets
// a player.
TEST_F(CreatePlayersTest, AMissingPlayerEndsTheProgramWithItsMessage) {
  factory.SetOutcome(PlayerRole::Presets, FakePlayerFactory::Outcome::NoInstance);
  EXPECT_EQ(Create(), CreatePlayersOutcome::EndProgram);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Korvel");
  EXPECT_EQ(messages.shown[0].text, "Error Loading Presets ServerPlayer");
  EXPECT_EQ(decks[kDeckA].DeckPlayer, nullptr);
}

// An error while making one player is handled apart: error 429 is shown, no player is assigned,
// and the outcome Failed lets start-up continue.
TEST_F(CreatePlayersTest, AnErrorAssignsNoneAndStartUpGoesOn) {
  factory.SetOutcome(PlayerRole::Secondary, FakePlayerFactory::Outcome::Error);
  EXPECT_EQ(Create(), CreatePlayersOutcome::Failed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].title, "Korvel Error");
  EXPECT_EQ(messages.shown[0].text,
            "Korvel has been unable to start/load one of the ServerPlayers components. "
            "Error: 429/The audio engine could not start");
  EXPECT_EQ(decks[kDeckA].DeckPlayer, nullptr);
  EXPECT_EQ(players.Player1, nullptr);
}

}  // namespace
