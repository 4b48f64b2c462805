/*
 * Drives CueEditor through FakeServerPlayer: CompleteOpen makes the editor ready, RaiseTimer moves
 * the shown position and RaiseError puts the error in the display. Times are shown as
 * minutes:seconds:hundredths, so 61.5 s reads "01:01:50". The editor keeps punch-in, punch-out and
 * up to kMaxCues cue points in Points(). It also keeps a cue position that StopCue returns to:
 * pausing, nudging or going to a point sets it, and Back clears it. With an error, no point is
 * taken. Key presses go through ActionForKey to DoKeyAction.
 */
#include "properties/cueeditor.h"

#include "support/fakeserverplayer.h"

#include <gtest/gtest.h>

namespace {

// An editor over a fake preview that has opened a three-minute song.
class CueEditorTest : public ::testing::Test {
protected:
  // SetPlayer comes before Load and the open, so the editor sees the open complete. Both punch
  // points start at zero.
  CueEditorTest() {
    editor.SetPlayer(&player);
    SongPoints points;
    points.punchIn = "00:00:00";
    points.punchOut = "00:00:00";
    editor.Load(points);
    player.SetFileName("/music/song.mp3");
    player.CompleteOpen(180);
  }

  // Moves the preview as its Timer would report it.
  void PlayTo(double seconds) { player.RaiseTimer(seconds); }

  FakeServerPlayer player;
  CueEditor editor;
};

TEST_F(CueEditorTest, TheDisplayTurnsReadyWhenThePreviewOpensAndFollowsItsTimer) {
  EXPECT_TRUE(editor.IsReady());
  PlayTo(61.5);
  // 61.5 s is 1 minute, 1 second and 50 hundredths.
  EXPECT_EQ(editor.TimerText(), "01:01:50");
}

// At position 0 no cue is taken. Ten cues at 10 s to 100 s fit, and the eleventh, at 150 s, is
// refused.
TEST_F(CueEditorTest, ACuePointIsRefusedAtZeroAndAtTenEntries) {
  EXPECT_FALSE(editor.AddCuePoint());
  EXPECT_TRUE(editor.Points().cues.empty());
  for (int entry = 1; entry <= CueEditor::kMaxCues; ++entry) {
    PlayTo(entry * 10);
    ASSERT_TRUE(editor.AddCuePoint());
  }
  PlayTo(150);
  EXPECT_FALSE(editor.AddCuePoint());
  EXPECT_EQ(editor.Points().cues.size(), 10u);
}

TEST_F(CueEditorTest, ACuePointTakesTheShownTimeAndTheTypedDescriptionEmptyOrNot) {
  // 12.995 s shows as "00:12:99", since hundredths are cut off, not rounded.
  PlayTo(12.995);
  editor.SetDescription("Drop");
  ASSERT_TRUE(editor.AddCuePoint());
  EXPECT_EQ(editor.Description(), "");  // the box is emptied for the next one
  PlayTo(20);
  ASSERT_TRUE(editor.AddCuePoint());
  ASSERT_EQ(editor.Points().cues.size(), 2u);
  EXPECT_EQ(editor.Points().cues[0].time, "00:12:99");
  EXPECT_EQ(editor.Points().cues[0].description, "Drop");
  EXPECT_EQ(editor.Points().cues[1].description, "");
  // The newly added cue becomes the selection.
  EXPECT_EQ(editor.SelectedCue(), 1);
}

// The first PlayPause plays; the second pauses at 42.3 s, which becomes the cue position. The
// third resumes, and StopCue seeks back to 42.3 s.
TEST_F(CueEditorTest, PauseThenStopReturnsToThePausedPosition) {
  editor.PlayPause();
  EXPECT_TRUE(editor.PlayShowsPause());
  PlayTo(42.3);
  editor.PlayPause();
  EXPECT_FALSE(editor.PlayShowsPause());
  EXPECT_DOUBLE_EQ(editor.CuePosition(), 42.3);
  editor.PlayPause();
  PlayTo(50);
  editor.StopCue();
  EXPECT_EQ(player.State(), ServerPlayer::Stopped);
  EXPECT_DOUBLE_EQ(player.Position(), 42.3);
  EXPECT_EQ(editor.TimerText(), "00:42:30");
}

TEST_F(CueEditorTest, BackThenStopReturnsToTheStart) {
  // The nudge makes one minute the cue position, but Back clears it, so stopping returns to 0.
  editor.Nudge(CueEditor::kMinuteStep);
  editor.PlayPause();
  PlayTo(70);
  editor.Back();
  PlayTo(3);
  editor.StopCue();
  EXPECT_DOUBLE_EQ(player.Position(), 0);
  EXPECT_EQ(editor.TimerText(), "00:00:00");
}

TEST_F(CueEditorTest, NudgesMoveThePreviewAndMakeItTheCuePosition) {
  // From 0 the up nudges add 60 s, 1 s and 0.01 s, giving 61.01 s.
  editor.DoKeyAction(CueEditor::KeyAction::MinuteUp);
  editor.DoKeyAction(CueEditor::KeyAction::SecondUp);
  editor.DoKeyAction(CueEditor::KeyAction::HundredthUp);
  EXPECT_EQ(editor.TimerText(), "01:01:01");
  editor.DoKeyAction(CueEditor::KeyAction::HundredthDown);
  EXPECT_EQ(editor.TimerText(), "01:01:00");
  EXPECT_DOUBLE_EQ(editor.CuePosition(), player.Position());
}

TEST_F(CueEditorTest, PunchPointsTakeTheDisplayAndDotResetsThem) {
  PlayTo(5.25);
  editor.SetPunchIn();
  PlayTo(170);
  editor.SetPunchOut();
  EXPECT_EQ(editor.Points().punchIn, "00:05:25");
  EXPECT_EQ(editor.Points().punchOut, "02:50:00");
  // Clearing puts the punch-in back to zero time.
  editor.ClearPunchIn();
  EXPECT_EQ(editor.Points().punchIn, "00:00:00");
}

TEST_F(CueEditorTest, GoingToAPointShowsItsDescriptionAndMovesThePreview) {
  SongPoints points;
  points.punchIn = "00:01:00";
  points.punchOut = "02:00:00";
  points.cues = {{"00:30:50", "Break"}};
  // Load replaces the points loaded by the fixture.
  editor.Load(points);
  editor.SelectCue(0);
  editor.GoToSelectedCue();
  EXPECT_EQ(editor.Description(), "Break");
  EXPECT_DOUBLE_EQ(player.Position(), 30.5);
  EXPECT_EQ(editor.TimerText(), "00:30:50");
  // Going to the punch-out shows "Punch Out" as the description and makes 120 s the cue position.
  // The cue stays selected, so it is still the one removed.
  editor.GoToPunchOut();
  EXPECT_EQ(editor.Description(), "Punch Out");
  EXPECT_DOUBLE_EQ(editor.CuePosition(), 120);
  editor.RemoveSelectedCue();
  EXPECT_TRUE(editor.Points().cues.empty());
}

TEST_F(CueEditorTest, RemoveWithoutASelectionRemovesNothing) {
  PlayTo(9);
  ASSERT_TRUE(editor.AddCuePoint());
  // -1 selects nothing.
  editor.SelectCue(-1);
  editor.RemoveSelectedCue();
  EXPECT_EQ(editor.Points().cues.size(), 1u);
}

// The error text replaces the timer. While it is shown, neither a punch point nor a cue is taken.
TEST_F(CueEditorTest, ThePreviewsErrorShowsInTheDisplayAndTakesNoPoint) {
  player.SetFileName("/music/broken.mp3");
  player.RaiseError(3, "The file cannot be decoded");
  EXPECT_EQ(editor.TimerText(), "The file cannot be decoded");
  EXPECT_TRUE(editor.HasError());
  editor.SetPunchIn();
  EXPECT_FALSE(editor.AddCuePoint());
  EXPECT_EQ(editor.Points().punchIn, "00:00:00");
}

TEST_F(CueEditorTest, TheSliderSetsThePreviewsVolumeAtOnce) {
  // Position 4500 sets volume -1500, that is the position minus 6000.
  editor.SetVolumePosition(4500);
  EXPECT_EQ(player.Volume(), -1500);
  EXPECT_EQ(editor.Points().volumePosition, 4500);
}

struct KeyCase {
  int key;
  Qt::KeyboardModifiers modifiers;
  CueEditor::KeyAction action;
};

class CueKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CueKeyTest, MapsTheDialogKeys) {
  EXPECT_EQ(CueEditor::ActionForKey(GetParam().key, GetParam().modifiers), GetParam().action);
}

using Action = CueEditor::KeyAction;
// Z with Control alone is Back. Z plain, with Shift, or with Control and Shift is StopCue, and an
// unmapped key gives None.
INSTANTIATE_TEST_SUITE_P(
    Keys, CueKeyTest,
    ::testing::Values(
        KeyCase{Qt::Key_Q, {}, Action::MinuteUp}, KeyCase{Qt::Key_A, {}, Action::MinuteDown},
        KeyCase{Qt::Key_W, {}, Action::SecondUp}, KeyCase{Qt::Key_S, {}, Action::SecondDown},
        KeyCase{Qt::Key_E, {}, Action::HundredthUp}, KeyCase{Qt::Key_D, {}, Action::HundredthDown},
        KeyCase{Qt::Key_X, {}, Action::PlayPause},
        KeyCase{Qt::Key_Z, Qt::ControlModifier, Action::Back},
        KeyCase{Qt::Key_Z, {}, Action::StopCue},
        KeyCase{Qt::Key_Z, Qt::ShiftModifier, Action::StopCue},
        KeyCase{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, Action::StopCue},
        KeyCase{Qt::Key_P, {}, Action::None}));

}  // namespace
