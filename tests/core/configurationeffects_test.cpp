#include "core/configurationeffects.h"
#include "config/configdialog.h"
#include "config/levelingchoice.h"
#include "support/sessionfixture.h"

#include <gtest/gtest.h>

namespace {

// OK in the configuration dialog reaches the running decks at once.
class ConfigurationEffectsTest : public SessionFixture {};

TEST_F(ConfigurationEffectsTest, OkAtOneHundredMsMakesBothFaderTimersTickAtOnce) {
  Session& running = MakeSession();
  ConfigDialog dialog;
  dialog.Open(store);
  dialog.FadeTimingMoved(100);
  dialog.XFadingMoved(8);
  ASSERT_EQ(dialog.Apply(store), 0);
  running.ConfigurationApplied(dialog.FadeTimingMs());
  EXPECT_EQ(running.ConsoleLogic().Faders().FaderIntervalMs(kDeckA), 100);
  EXPECT_EQ(running.ConsoleLogic().Faders().FaderIntervalMs(kDeckB), 100);
  EXPECT_EQ(running.Decks().LiveCrossfadeSeconds, 8);
  EXPECT_TRUE(running.Decks().LiveCrossfadeOptions.FromPunchOut);  // the dialog opens at PunchOut
}

// "Level songs to ... LUFS" is off at first; OK stores it, and the session takes the stored
// choice at start-up.
TEST_F(ConfigurationEffectsTest, LevelingRoundTripsThroughTheStoreIntoTheSession) {
  LevelingChoice choice;
  choice.Open(store);
  EXPECT_FALSE(choice.Checked());
  EXPECT_EQ(choice.TargetLufs(), -14);
  EXPECT_EQ(StoredLevelingTarget(store), std::nullopt);

  choice.Clicked(true);
  choice.TargetChosen(-18);
  ASSERT_EQ(choice.Apply(store), 0);
  LevelingChoice reopened;
  reopened.Open(store);
  EXPECT_TRUE(reopened.Checked());
  EXPECT_EQ(reopened.TargetLufs(), -18);
  EXPECT_EQ(StoredLevelingTarget(store), -18);

  Session& running = MakeSession();
  running.StartUp();
  EXPECT_EQ(running.Leveling().Target(), -18);

  // Beyond the range, chosen or stored: held to -23..-8.
  choice.TargetChosen(-2);
  EXPECT_EQ(choice.TargetLufs(), -8);
  store.Write(prefs::LevelTarget, "-40");
  EXPECT_EQ(StoredLevelingTarget(store), -23);
}

}  // namespace
