// Hot cue pads and loops from the control table and the keys: a pad sets, jumps and clears the
// song's cue points and saves its data file at once; loops and rolls are counted in beats of the
// deck's tempo and handed to its player.

#include "core/hotcues.h"
#include "config/preferencesstore.h"
#include "core/controlsurface.h"
#include "core/deckloops.h"
#include "core/keymap.h"
#include "core/presetplayer.h"
#include "core/virtualkeys.h"
#include "deckfixture.h"
#include "library/songdatafile.h"
#include "library/songlibrary.h"
#include "platform/shiftstate.h"
#include "support/memorysettings.h"

#include <QTemporaryDir>

namespace {

// Deck A holds an open 200-second song of 120 beats a minute, standing at 10 s.
class HotCuesTest : public DeckFixture {
protected:
  HotCuesTest() {
    LoadOpen(kDeckA, AddSong("One", 120));
    EXPECT_TRUE(Player(kDeckA).SetPosition(10));
    surface.AttachCuesAndLoops(hotCues, loops);
  }

  SongRecord& Song() { return *songs.Find(decks[kDeckA].DeckSong); }
  // The song as its data file holds it now.
  SongRecord Saved() {
    SongRecord read;
    EXPECT_TRUE(library.DataFiles().Read(OwnSongDataName(Song().FilePath), read));
    return read;
  }
  std::optional<QString> Press(int deck, Control control, double value = 1) {
    return surface.TrySet(deck, control, value);
  }

  QTemporaryDir folder;
  SongLibrary library{songs, folder.path()};
  MemorySettings settings;
  PreferencesStore store{settings};
  PresetPlayer presets{decks, store};
  ControlSurface surface{decks, songs, controls, rows, console, presets};
  HotCues hotCues{decks, songs, library, controls, console.TimeDisplay()};
  DeckLoops loops{decks, songs, controls};
};

TEST_F(HotCuesTest, AnEmptyPadSetsItsCuePointWhereTheDeckPlaysAndSavesTheSong) {
  int changed = 0;
  QObject::connect(&hotCues, &HotCues::padsChanged, [&](int deck) { changed += deck + 1; });
  ASSERT_FALSE(Press(kDeckA, Control::HotCue3));
  EXPECT_EQ(hotCues.PadSeconds(kDeckA, 3), 10);
  EXPECT_EQ(Song().CueTime[2], 10);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(surface.Value(kDeckA, Control::HotCue3), 1);
  // Cue points 1 and 2 are empty and stay so: the data file keeps the pad's number.
  const SongRecord saved = Saved();
  EXPECT_EQ(saved.CueTime[0], 0);
  EXPECT_EQ(saved.CueTime[1], 0);
  EXPECT_EQ(saved.CueTime[2], 10);
  EXPECT_EQ(controls.Marks(kDeckA).size(), 3u) << "punch in, punch out and the new cue";
}

TEST_F(HotCuesTest, ASetPadSendsTheDeckThereAndShiftClearsIt) {
  Song().CueTime[0] = 42.5;
  Song().CueDesc[0] = "Drop";
  ASSERT_TRUE(Player(kDeckA).Run());
  ASSERT_FALSE(Press(kDeckA, Control::HotCue1));
  EXPECT_EQ(Player(kDeckA).Position(), 42.5);
  EXPECT_EQ(Player(kDeckA).State(), ServerPlayer::Running) << "a playing deck plays on";
  EXPECT_EQ(decks[kDeckA].DeckCuePos, 42.5);
  EXPECT_EQ(controls.ThirdLine(kDeckA), "Drop");

  ASSERT_FALSE(Press(kDeckA, Control::HotCue1, 2));
  EXPECT_FALSE(hotCues.PadSeconds(kDeckA, 1));
  EXPECT_EQ(Saved().CueTime[0], 0);
  EXPECT_TRUE(Saved().CueDesc[0].isEmpty());
}

TEST_F(HotCuesTest, APadNeedsASongOpen) {
  EXPECT_TRUE(Press(kDeckB, Control::HotCue1));
  EXPECT_FALSE(hotCues.PadSeconds(kDeckB, 1));
}

// The number row along the keyboard: 3 to 6 deck A's pads 1 to 4, 7 to 0 deck B's, Shift clears.
TEST(HotCueKeysTest, TheNumberRowReachesThePads) {
  struct Case {
    int key;
    int modifiers;
    int deck;
    Control control;
    double value;
  };
  const Case cases[] = {
      {vk::k1 + 2, 0, kDeckA, Control::HotCue1, 1},
      {vk::k1 + 5, 0, kDeckA, Control::HotCue4, 1},
      {vk::k1 + 6, 0, kDeckB, Control::HotCue1, 1},
      {vk::k0, 0, kDeckB, Control::HotCue4, 1},
      {vk::k1 + 3, ShiftBit, kDeckA, Control::HotCue2, 2},
      {vk::k1 + 8, ShiftBit, kDeckB, Control::HotCue3, 2},
      {'R', 0, kDeckA, Control::BeatLoop, 4},
      {'O', 0, kDeckB, Control::BeatLoop, 4},
  };
  for (const Case& one : cases) {
    const std::optional<KeyBinding> binding = keymap::Find(one.key, one.modifiers);
    ASSERT_TRUE(binding) << one.key;
    EXPECT_EQ(binding->target.deck, one.deck) << one.key;
    EXPECT_EQ(binding->target.control, one.control) << one.key;
    EXPECT_EQ(binding->value, one.value) << one.key;
  }
}

TEST_F(HotCuesTest, ABeatLoopIsCountedByTheSongsTempoAndTheSameSizeEndsIt) {
  ASSERT_FALSE(Press(kDeckA, Control::BeatLoop, 4));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10 12 Loop");
  EXPECT_TRUE(decks[kDeckA].Loop().playing);
  EXPECT_EQ(surface.Value(kDeckA, Control::BeatLoop), 4);
  ASSERT_FALSE(controls.Marks(kDeckA).empty());
  EXPECT_EQ(controls.Marks(kDeckA).front().kind, ConsoleControls::StripMark::Loop);
  EXPECT_FLOAT_EQ(controls.Marks(kDeckA).front().leftTwips, 10 * 3855 / 200.0f);
  ASSERT_FALSE(Press(kDeckA, Control::LoopHalve));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10 11 Loop");
  ASSERT_FALSE(Press(kDeckA, Control::LoopDouble));
  ASSERT_FALSE(Press(kDeckA, Control::LoopDouble));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10 14 Loop");
  ASSERT_FALSE(Press(kDeckA, Control::BeatLoop, 8));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "EndLoop");
  EXPECT_FALSE(decks[kDeckA].Loop().playing);
  ASSERT_FALSE(Press(kDeckA, Control::Reloop));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10 14 Loop");
}

TEST_F(HotCuesTest, LoopInAndOutRollsAndBeatJumps) {
  ASSERT_FALSE(Press(kDeckA, Control::LoopIn));
  ASSERT_TRUE(Player(kDeckA).SetPosition(13.5));
  ASSERT_FALSE(Press(kDeckA, Control::LoopOut));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10 13.5 Loop");
  ASSERT_FALSE(Press(kDeckA, Control::BeatJump, 4));  // the loop moves with the deck
  EXPECT_EQ(Player(kDeckA).Position(), 15.5);
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 12 15.5 Loop");
  ASSERT_FALSE(Press(kDeckA, Control::BeatRoll, 0.25));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 15.5 15.625 Roll");
  EXPECT_EQ(surface.Value(kDeckA, Control::BeatRoll), 0.25);
  ASSERT_FALSE(Press(kDeckA, Control::BeatRoll, 0));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "EndLoop");
  // A new song has no loop.
  LoadOpen(kDeckA, AddSong("Two", 120));
  EXPECT_FALSE(decks[kDeckA].Loop().HasIn());
}

// With Quantize and a grid, a pad and a loop land on the deck's nearest beat.
TEST_F(HotCuesTest, QuantizePutsPadsAndLoopsOnTheBeat) {
  BeatGrid grid;
  grid.bpm = 120;
  grid.anchorSeconds = 0.2;
  decks[kDeckA].SetGrid(grid);
  controls.SetQuantized(true);
  ASSERT_TRUE(Player(kDeckA).SetPosition(10.1));  // nearest beat 10.2
  ASSERT_FALSE(Press(kDeckA, Control::HotCue2));
  EXPECT_NEAR(*hotCues.PadSeconds(kDeckA, 2), 10.2, 1e-9);
  ASSERT_FALSE(Press(kDeckA, Control::BeatLoop, 2));
  EXPECT_EQ(Player(kDeckA).Calls().last(), "SetLoop 10.2 11.2 Loop");
}

TEST_F(HotCuesTest, BeatsNeedATempo) {
  LoadOpen(kDeckB, AddSong("No tempo"));
  EXPECT_TRUE(Press(kDeckB, Control::BeatLoop, 4));
  EXPECT_TRUE(Press(kDeckB, Control::BeatJump, 4));
}

}  // namespace
