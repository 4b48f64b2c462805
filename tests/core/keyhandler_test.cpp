/*
 * Checks how KeyHandler turns key codes with modifier bits into deck and playlist actions through
 * ControlSurface: seeks, punch-in and start, transport, volume steps and fades, loading the
 * selected row, selection and first-letter search, cue point stepping, window requests, presets
 * and key lock. The fixture builds a preset store, a preset player, a control surface and a key
 * handler over the DeckFixture's decks, songs, rows and console, in that order, since each takes
 * the ones before it. It records the surface's banner and window signals in order so the tests can
 * compare them. The last test checks VirtualKeyCode, which maps a Qt key and an XKB keycode to a
 * virtual key code.
 */
#include "core/keyhandler.h"

#include "core/controlsurface.h"

#include "config/preferencesstore.h"
#include "core/presetplayer.h"
#include "core/virtualkeys.h"
#include "deckfixture.h"
#include "platform/shiftstate.h"
#include "support/memorysettings.h"

namespace {

constexpr int kPlain = 0;
constexpr int kShift = ShiftBit;
constexpr int kCtrl = CtrlBit;
// Modifier bits combine by OR; a binding compares the whole set, so Shift with Alt is not "Shift
// alone".
constexpr int kCtrlShift = ShiftBit | CtrlBit;

// Both decks hold an open 200-second song standing at 100 s; the playlist holds three rows with
// the first one selected; the preset player is a third fake.
class KeyHandlerTest : public DeckFixture {
protected:
  KeyHandlerTest() {
    decks.PresetPlayer = &presetPlayer;
    presets.ConnectPlayer();
    first = AddRow("Golden", "Ann");
    second = AddRow("Blue", "Bob");
    third = AddRow("Green", "Cid");
    for (int deck : {kDeckA, kDeckB}) {
      // Deck A gets the first row's song and deck B the second's, so deck songs can be told apart.
      LoadOpen(deck, RowKey(deck == kDeckA ? first : second));
      Player(deck).SetPosition(100);
      decks[deck].DeckCuePos = 100;
    }
    rows.Select(RowKey(first));
    // A Try call returns an error only on failure, hence EXPECT_FALSE; time mode 0 shows minutes,
    // seconds and hundredths, as in "01:30:00" for 90 s.
    EXPECT_FALSE(decks[kDeckA].TrySetTimeMode(0));
    QObject::connect(&surface, &ControlSurface::bannerRequested,
                     [this](const QString& title, bool saved) {
                       banners.append({title, saved});
                     });
    QObject::connect(&surface, &ControlSurface::propertiesRequested,
                     [this](const QString& key) { requests.append("properties " + key); });
    QObject::connect(&surface, &ControlSurface::mixerRequested,
                     [this] { requests.append("mixer"); });
    QObject::connect(&surface, &ControlSurface::playlistPanelRequested,
                     [this] { requests.append("panel"); });
    QObject::connect(&surface, &ControlSurface::browserRequested,
                     [this] { requests.append("browser"); });
  }

  void Press(int keyCode, int shift = kPlain) { keys.Form_KeyDown(keyCode, shift); }

  FakeServerPlayer presetPlayer;
  MemorySettings settings;
  PreferencesStore store{settings};
  PresetPlayer presets{decks, store};
  ControlSurface surface{decks, songs, controls, rows, console, presets};
  KeyHandler keys{surface, rows, console};
  // Song indexes of the three rows, turned into row keys with RowKey.
  int first = 0, second = 0, third = 0;
  // The bool is true when the row carries the saved-song picture.
  QList<QPair<QString, bool>> banners;  // title, saved-song picture
  QStringList requests;                 // windows asked for, in order
};

// Seeks: the deck's position moves and Cue returns to the place reached. Big step s is 10 s with
// Shift alone, else 1 s; fine step f is 0.1 s with Shift alone, else 0.01 s.
TEST_F(KeyHandlerTest, SeekKeysMoveTheirDeckAndItsCuePosition) {
  const struct {
    char key;
    int shift;
    int deck;
    double seconds;
  } cases[] = {
      {'A', kPlain, kDeckA, -60},
      {'Q', kPlain, kDeckA, 60},
      {'S', kPlain, kDeckA, -1},
      {'S', kShift, kDeckA, -10},
      {'S', kCtrl, kDeckA, -1},
      {'W', kPlain, kDeckA, 1},
      {'W', kShift, kDeckA, 10},
      {'D', kPlain, kDeckA, -0.01},
      {'D', kShift, kDeckA, -0.1},
      {'D', kCtrl, kDeckA, -0.01},
      {'E', kPlain, kDeckA, 0.01},
      {'E', kShift, kDeckA, 0.1},
      {'H', kPlain, kDeckB, -60},
      {'Y', kPlain, kDeckB, 60},
      {'J', kPlain, kDeckB, -1},
      {'J', kShift, kDeckB, -10},
      {'J', kCtrl, kDeckB, -1},
      {'U', kPlain, kDeckB, 1},
      {'U', kShift, kDeckB, 10},
      {'K', kPlain, kDeckB, -0.01},
      {'K', kShift, kDeckB, -0.1},
      {'I', kPlain, kDeckB, 0.01},
      {'I', kCtrl, kDeckB, 0.01},
      {'S', ShiftBit | AltBit, kDeckA, -1},  // "Shift alone" means exactly Shift
  };
  // Both decks go back to 100 s before each case, so every expectation is 100 plus the case's
  // step.
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 with %2").arg(c.key).arg(c.shift).toStdString());
    for (int deck : {kDeckA, kDeckB}) {
      Player(deck).SetPosition(100);
      decks[deck].DeckCuePos = 100;
    }
    Press(c.key, c.shift);
    EXPECT_NEAR(Player(c.deck).Position(), 100 + c.seconds, 1e-6);
    EXPECT_NEAR(decks[c.deck].DeckCuePos, 100 + c.seconds, 1e-6);
    // The other deck must not move at all.
    EXPECT_EQ(Player(1 - c.deck).Position(), 100);
  }
}

// A held key repeats what moves by steps; what switches or starts acts once per press.
TEST_F(KeyHandlerTest, AHeldKeyRepeatsOnlyWhatMovesBySteps) {
  Press('W');
  keys.Form_KeyDown('W', kPlain, KeyHandler::KeyPress::Repeat);
  // The press and its repeat each step 1 s: 100 + 1 + 1 = 102.
  EXPECT_NEAR(Player(kDeckA).Position(), 102, 1e-6);
  Press('X');
  keys.Form_KeyDown('X', kPlain, KeyHandler::KeyPress::Repeat);
  // A repeated play key does not toggle the deck back to paused.
  EXPECT_EQ(Player(kDeckA).State(), ServerPlayer::Running);
  Press('V');
  keys.Form_KeyDown('V', kPlain, KeyHandler::KeyPress::Repeat);
  // A repeated key lock key does not switch the lock off again.
  EXPECT_TRUE(decks[kDeckA].KeyLocked());
}

TEST_F(KeyHandlerTest, ASeekPastTheEndIsHeldByThePlayerAndTheDisplayIsRefreshed) {
  Press('Y', kPlain);
  Press('Y', kPlain);
  // Two 60-second steps from 100 would reach 220; the player holds at the song's 200-second end,
  // and Cue follows it there.
  EXPECT_EQ(playerB.Position(), 200);
  EXPECT_EQ(decks[kDeckB].DeckCuePos, 200);
  Press('S', kShift);
  // Shift+S moves deck A from 100 to 90, shown as "01:30:00".
  EXPECT_EQ(controls.TimeText(kDeckA), "01:30:00");  // both decks refreshed after the key
}

TEST_F(KeyHandlerTest, PunchInAndStartKeysWithCtrl) {
  songs.Find(first)->PunchIn = 12.5;
  songs.Find(second)->PunchIn = 30;
  // Ctrl turns the big back-seek keys A and H into a jump to punch-in, and Z and N into a jump to
  // the start.
  Press('A', kCtrl);
  EXPECT_EQ(playerA.Position(), 12.5);
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 12.5);
  Press('H', kCtrl);
  EXPECT_EQ(decks[kDeckB].DeckCuePos, 30);
  Press('Z', kCtrl);
  EXPECT_EQ(playerA.Position(), 0);
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 0);
  Press('N', kCtrl);
  EXPECT_EQ(decks[kDeckB].DeckCuePos, 0);
}

TEST_F(KeyHandlerTest, TransportKeysPlayAndCueTheirDeck) {
  for (int shift : {kPlain, kCtrl}) {
    Press('X', shift);
    EXPECT_EQ(playerA.State(), ServerPlayer::Running);
    Press('Z', kPlain);
    EXPECT_EQ(playerA.State(), ServerPlayer::Paused);
    // Pausing with Z returns deck A to its cue position, 100 s.
    EXPECT_EQ(playerA.Position(), 100);
    Press('M', shift);
    EXPECT_EQ(playerB.State(), ServerPlayer::Running);
    Press('N', kPlain);
    EXPECT_EQ(playerB.State(), ServerPlayer::Paused);
  }
}

TEST_F(KeyHandlerTest, EditingBlockKeysStepTheVolumeOrWorkTheFaders) {
  const struct {
    int key;
    int deck;
    int step;
  } steps[] = {{vk::kInsert, kDeckA, 125},
               {vk::kDelete, kDeckA, -125},
               {vk::kPageUp, kDeckB, 125},
               {vk::kPageDown, kDeckB, -125}};
  for (const auto& s : steps) {
    ASSERT_FALSE(decks[s.deck].TrySetVolumePosition(3000));
    Press(s.key);
    EXPECT_EQ(decks[s.deck].VolumePosition(), 3000 + s.step);
    // Volume position runs from 0 to 6000, and the player's volume is position minus 6000: 3125
    // gives -2875.
    EXPECT_EQ(Player(s.deck).Volume(), 3000 + s.step - 6000);
  }
  // A step past either end stops there.
  ASSERT_FALSE(decks[kDeckB].TrySetVolumePosition(5950));
  // 5950 + 125 = 6075 stops at 6000, which is volume 0.
  Press(vk::kPageUp);
  EXPECT_EQ(decks[kDeckB].VolumePosition(), 6000);
  EXPECT_EQ(playerB.Volume(), 0);
  ASSERT_FALSE(decks[kDeckA].TrySetVolumePosition(50));
  // 50 - 125 stops at 0.
  Press(vk::kDelete);
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 0);

  Press(vk::kHome);
  // Plain Home and End do not mute; only with Ctrl do they switch mute.
  Press(vk::kEnd);
  EXPECT_FALSE(controls.MuteLamp(kDeckA) || controls.MuteLamp(kDeckB));
  Press(vk::kHome, kCtrl);
  EXPECT_TRUE(controls.MuteLamp(kDeckA));
  Press(vk::kEnd, kCtrl);
  EXPECT_TRUE(controls.MuteLamp(kDeckB));

  ASSERT_FALSE(decks[kDeckA].TrySetVolumePosition(3000));
  Press(vk::kDelete, kCtrl);
  EXPECT_TRUE(console.Faders().IsFading(kDeckA));
  // Ctrl+Delete starts a fade-out instead of a 125 step.
  EXPECT_EQ(decks[kDeckA].VolumePosition(), 3000);  // ctrl fades, it does not step
  Press(vk::kPageDown, kCtrl);
  EXPECT_TRUE(console.Faders().IsFading(kDeckB));
  EXPECT_EQ(decks[kDeckB].FadeState.FadeStep, -DeckFaders::kFadeStep);
  for (int tick = 0; tick < 2; ++tick) {  // the fades have begun: fade in climbs back
    console.Faders().FaderTick(kDeckA);
    console.Faders().FaderTick(kDeckB);
  }
  // After two ticks of fading down, Ctrl with the up keys turns both fades into fade-ins at
  // +kFadeStep.
  Press(vk::kPageUp, kCtrl);
  Press(vk::kInsert, kCtrl);
  EXPECT_EQ(decks[kDeckA].FadeState.FadeStep, DeckFaders::kFadeStep);
  EXPECT_EQ(decks[kDeckB].FadeState.FadeStep, DeckFaders::kFadeStep);
}

TEST_F(KeyHandlerTest, DigitsLoadTheSelectedRowUnlessTheDeckRunsAndCtrlForces) {
  rows.Select(RowKey(third));
  Press('X');
  Press('1');
  // Deck A runs after X, so a plain 1 leaves its song in place.
  EXPECT_EQ(decks[kDeckA].DeckSong, first);  // running: kept
  Press('1', kCtrl);
  EXPECT_EQ(decks[kDeckA].DeckSong, third);
  // Deck B is paused, so a plain 2 loads the selected third row.
  Press('2');
  EXPECT_EQ(decks[kDeckB].DeckSong, third);  // paused deck B loads
}

TEST_F(KeyHandlerTest, TheKeyLeftOfOneLoadsOntoTheFirstDeckNotOnAir) {
  rows.Select(RowKey(third));
  Press('X');  // deck A on air
  Press(vk::kLeftOfOne);
  EXPECT_EQ(decks[kDeckA].DeckSong, first);
  EXPECT_EQ(decks[kDeckB].DeckSong, third);

  LoadOpen(kDeckB, RowKey(second));
  rows.Select(RowKey(third));
  // With both decks running, the key left of 1 loads nothing, even with Ctrl.
  Press('M');  // both on air: nothing
  Press(vk::kLeftOfOne, kCtrl);
  EXPECT_EQ(decks[kDeckA].DeckSong, first);
  EXPECT_EQ(decks[kDeckB].DeckSong, second);

  // Hold flag 0 leaves deck A running but not heard, which counts as not on air.
  playerA.SetHoldFlag(0);  // deck A runs but is not heard
  Press(vk::kLeftOfOne);
  EXPECT_EQ(decks[kDeckA].DeckSong, third);
}

TEST_F(KeyHandlerTest, UpAndDownMoveTheSelectionAndShowTheBannerInsideTheList) {
  // Up on the first row moves nothing and shows no banner.
  Press(vk::kUp);  // first row: nothing
  EXPECT_EQ(rows.SelectedKey(), RowKey(first));
  EXPECT_TRUE(banners.isEmpty());
  Press(vk::kDown, kCtrl);
  EXPECT_EQ(rows.SelectedKey(), RowKey(second));
  ASSERT_EQ(banners.size(), 1);
  EXPECT_EQ(banners[0], qMakePair(QString("Blue"), false));
  Press(vk::kDown);
  Press(vk::kDown);  // last row: nothing
  EXPECT_EQ(rows.SelectedKey(), RowKey(third));
  EXPECT_EQ(banners.size(), 2);

  // A song read from its data file shows the small saved picture beside its title.
  AddSong("Kept");
  // The new row is last, at RowCount() - 1.
  rows.SetRowPicture(rows.RowCount() - 1, PlaylistModel::SavedSongPicture);
  Press(vk::kDown);
  EXPECT_EQ(banners.last(), qMakePair(QString("Kept"), true));
}

TEST_F(KeyHandlerTest, CtrlShiftWithAKeySearchesByFirstLetterWithoutRefreshing) {
  controls.SetTimeText(kDeckA, "--");
  // The search starts after the selected row and wraps round: after "Golden" the next G title is
  // "Green", then "Golden" again.
  Press('G', kCtrlShift);  // after "Golden", round to "Green"
  EXPECT_EQ(rows.SelectedKey(), RowKey(third));
  Press('G', kCtrlShift);
  EXPECT_EQ(rows.SelectedKey(), RowKey(first));
  EXPECT_EQ(banners.size(), 2);
  // The time text set to "--" stays as it was, showing that the search skips the display refresh.
  EXPECT_EQ(controls.TimeText(kDeckA), "--");

  // F9 with Ctrl+Shift is the letter x: no row starts with it, and no preset fires.
  Press(vk::kF9, kCtrlShift);
  EXPECT_EQ(rows.SelectedKey(), RowKey(first));
  // A search that finds no row still shows a banner.
  EXPECT_EQ(banners.size(), 3);
  EXPECT_TRUE(presetPlayer.Calls().isEmpty());

  // The search follows the sort column: by artist, "Cid" is the row of "Green".
  rows.HeaderClick(PlaylistModel::ColArtist);
  Press('C', kCtrlShift);
  EXPECT_EQ(rows.SelectedKey(), RowKey(third));

  rows.Select(QString());
  Press('B', kCtrlShift);  // without a selected row the search fails: no banner
  // Without a selected row there is no banner at all, so the count stays at 4.
  EXPECT_EQ(banners.size(), 4);
}

TEST_F(KeyHandlerTest, CtrlQSteppsThroughTheCuePointsRoundAgain) {
  SongRecord* song = songs.Find(first);
  // Cue points sit in slots 1 and 4, with empty slots between and around them.
  song->CueTime[1] = 20;
  song->CueDesc[1] = "Verse";
  song->CueTime[4] = 50;
  song->CueDesc[4] = "Drop";
  const double expected[] = {20, 50, 20};
  // Ctrl+Q skips the empty slots and goes round from 50 back to 20.
  for (double cueTime : expected) {
    Press('Q', kCtrl);
    EXPECT_EQ(playerA.Position(), cueTime);
    EXPECT_EQ(decks[kDeckA].DeckCuePos, cueTime);
  }
  // After going round, the deck stands on the cue point in CueTime[1], which DeckCueIndex gives as
  // 2.
  EXPECT_EQ(decks[kDeckA].DeckCueIndex, 2);
  EXPECT_EQ(controls.ThirdLine(kDeckA), "Verse");
  // Ctrl+Y on a deck whose song has no cue points leaves it at 100 s.
  Press('Y', kCtrl);  // deck B's song has no cue points
  EXPECT_EQ(playerB.Position(), 100);
}

TEST_F(KeyHandlerTest, WindowKeysAskForTheirWindows) {
  Press(vk::kReturn);
  Press(vk::kReturn, AltBit | ShiftBit);
  Press(vk::kReturn, AltBit);
  for (int shift : {kPlain, kCtrl}) {
    Press(vk::kF5, shift);
    Press(vk::kF6, shift);
    Press(vk::kF7, shift);
  }
  // Alt+Return alone asks for the selected row's properties, since it adds nothing once no row is
  // selected. Plain Return and Alt+Shift+Return ask for nothing. F5, F6 and F7 each ask once, with
  // or without Ctrl: 1 + 6 = 7 requests.
  EXPECT_EQ(requests, QStringList({"properties " + RowKey(first), "mixer", "panel", "browser",
                                   "mixer", "panel", "browser"}));
  rows.Select(QString());
  Press(vk::kReturn, AltBit);
  EXPECT_EQ(requests.size(), 7);
}

TEST_F(KeyHandlerTest, F4ShowsAndHidesTheDetailWaveforms) {
  ASSERT_TRUE(controls.DetailShown());
  // kF5 - 1 is F4; a plain press hides the waveforms and Ctrl+F4 shows them again.
  Press(vk::kF5 - 1);
  EXPECT_FALSE(controls.DetailShown());
  Press(vk::kF5 - 1, kCtrl);
  EXPECT_TRUE(controls.DetailShown());
}

TEST_F(KeyHandlerTest, TransportPicturesActAsTheirKeys) {
  playerA.SetPosition(83.456);
  keys.TransportClicked(kDeckA, ConsoleControls::ImgPlay);
  EXPECT_EQ(playerA.State(), ServerPlayer::Running);
  // 83.456 s shows as "01:23:45": the hundredths are cut, not rounded.
  EXPECT_EQ(controls.TimeText(kDeckA), "01:23:45");
  keys.TransportClicked(kDeckA, ConsoleControls::ImgCue);
  EXPECT_EQ(playerA.State(), ServerPlayer::Paused);
  keys.TransportClicked(kDeckB, ConsoleControls::ImgBack);
  EXPECT_EQ(playerB.Position(), 0);
  EXPECT_EQ(decks[kDeckB].DeckCuePos, 0);
  EXPECT_EQ(controls.TimeText(kDeckB), "00:00:00");  // refreshed like a key
  decks[kDeckA].DeckOpen = false;                    // Back acts only on a deck with an open song
  keys.TransportClicked(kDeckA, ConsoleControls::ImgBack);
  // With the deck marked not open, Back leaves it where it was.
  EXPECT_NE(playerA.Position(), 0);
}

class PresetTest : public KeyHandlerTest {
protected:
  PresetTest() {
    for (int preset = 0; preset < 4; ++preset) {
      // Settings keys Preset0 to Preset3 hold files 1.wav to 4.wav, so F9 to F12 fire files 1 to
      // 4.
      settings.Set(QString("Preset%1").arg(preset), QString("/samples/%1.wav").arg(preset + 1));
    }
  }
};

TEST_F(PresetTest, TheSameKeyStopsAPlayingPresetAndAnotherReplacesIt) {
  Press(vk::kF9);
  EXPECT_EQ(presetPlayer.FileName(), "/samples/1.wav");
  presetPlayer.CompleteOpen(3);
  EXPECT_EQ(presetPlayer.State(), ServerPlayer::Running);
  Press(vk::kF9);
  EXPECT_EQ(presetPlayer.State(), ServerPlayer::Stopped);
  // Fired again after it was stopped, the last preset opens its file a second time.
  Press(vk::kF9);  // the last preset fired, even ended, starts again
  EXPECT_EQ(presetPlayer.Calls().filter("SetFileName").size(), 2);
  presetPlayer.CompleteOpen(3);
  Press(vk::kF9 + 1);
  EXPECT_EQ(presetPlayer.FileName(), "/samples/2.wav");
  // F10 fires the second preset, and LastPreset holds 2, counting from one.
  EXPECT_EQ(decks.LastPreset, 2);
}

TEST_F(PresetTest, ShiftMakesThePresetLoopWhateverElseIsHeld) {
  Press(vk::kF9 + 2, kShift);
  EXPECT_TRUE(presetPlayer.PresetOption());
  EXPECT_EQ(presetPlayer.FileName(), "/samples/3.wav");
  // Shift sets the loop option whatever else is held; Ctrl alone clears it.
  Press(vk::kF12, kCtrl | kShift | AltBit);
  EXPECT_TRUE(presetPlayer.PresetOption());
  Press(vk::kF12, kCtrl);
  EXPECT_FALSE(presetPlayer.PresetOption());
}

TEST_F(PresetTest, ThePresetPlaysAtTheLevelOfTheDeckOnAirOrTheMeanOfBoth) {
  const struct {
    bool aRuns, bRuns;
    int aVolume, bVolume, expected;
  } cases[] = {
      {true, false, -2000, -500, -2000},  {false, true, -2000, -500, -500},
      {false, false, -2000, -500, -1250}, {true, true, -2000, -500, -1250},
      {false, false, -2001, -500, -1250},  // -1250.5: the half goes to the even neighbour
      {false, false, -2003, -500, -1252},  // -1251.5 likewise
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    playerA.SetVolume(c.aVolume);
    playerB.SetVolume(c.bVolume);
    c.aRuns ? playerA.Run() : playerA.Pause();
    c.bRuns ? playerB.Run() : playerB.Pause();
    presets.FirePreset(1, false);
    presetPlayer.CompleteOpen(2);
    EXPECT_EQ(presetPlayer.Volume(), c.expected);
    EXPECT_EQ(presetPlayer.State(), ServerPlayer::Running);
    // The preset player is stopped between cases so each case fires it fresh.
    presetPlayer.Stop();
  }
}

TEST_F(KeyHandlerTest, KeyLockKeysSwitchTheirDeckAndLeaveTheOther) {
  Press('V');
  EXPECT_TRUE(playerA.KeyLock() && decks[kDeckA].KeyLocked());
  EXPECT_FALSE(playerB.KeyLock());
  Press(vk::kPeriod);
  EXPECT_TRUE(playerB.KeyLock() && decks[kDeckB].KeyLocked());
  // Ctrl+V switches deck A's lock off and leaves deck B's on.
  Press('V', kCtrl);
  EXPECT_FALSE(playerA.KeyLock() || decks[kDeckA].KeyLocked());
  EXPECT_TRUE(playerB.KeyLock());
}

TEST(VirtualKeyCodeTest, QtKeysBecomeVirtualKeysAndTheDigitRowGoesByPosition) {
  const struct {
    int qtKey;
    quint32 xkbKeycode;
    int expected;
  } cases[] = {
      {Qt::Key_A, 0, 65},
      {Qt::Key_Z, 0, 90},
      {Qt::Key_1, 0, 49},
      {Qt::Key_F9, 0, 120},
      {Qt::Key_F12, 0, 123},
      {Qt::Key_F5, 0, 116},
      {Qt::Key_Return, 0, 13},
      {Qt::Key_Enter, 0, 13},
      {Qt::Key_PageUp, 0, 33},
      {Qt::Key_PageDown, 0, 34},
      {Qt::Key_Insert, 0, 45},
      {Qt::Key_Delete, 0, 46},
      {Qt::Key_Up, 0, 38},
      {Qt::Key_Home, 0, 36},
      {Qt::Key_QuoteLeft, 0, 192},
      {Qt::Key_twosuperior, 49, 192},  // French layout: the key left of 1 types a square
      {Qt::Key_Ampersand, 10, 49},     // French layout: the 1 key types "&"
      {Qt::Key_Exclam, 10, 49},        // Shift+1 on a US layout
      {Qt::Key_Eacute, 11, 50},
      {Qt::Key_Agrave, 19, 48},
      {Qt::Key_Q, 24, 81},
      {Qt::Key_Comma, 0, 188},
      {Qt::Key_Semicolon, 59, 188},  // French layout: the key right of N types ";"
      {Qt::Key_Less, 59, 188},       // Shift+comma on a US layout
      {Qt::Key_C, 54, 67},
      {Qt::Key_Period, 0, 190},
      {Qt::Key_Greater, 0, 190},  // Shift+period on a US layout
      {Qt::Key_Colon, 60, 190},   // French layout: the period's place types ":"
      {Qt::Key_Eacute, 0, 0},
  };
  // Letters, digits and the function and editing keys map to the usual virtual codes, whatever XKB
  // keycode comes with them. The digit row and the keys near it map by XKB keycode whatever
  // character they type, as with 10 and 59 in the cases. A key that matches neither way maps to 0.
  for (const auto& c : cases) {
    EXPECT_EQ(VirtualKeyCode(c.qtKey, c.xkbKeycode), c.expected) << c.qtKey;
  }
}

}  // namespace
