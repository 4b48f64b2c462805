#include "core/configurationeffects.h"
#include "config/configdialog.h"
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
  ApplyConfiguration(store, dialog.FadeTimingMs(), running.Controls(), running.Decks());
  EXPECT_EQ(running.ConsoleLogic().Faders().FaderIntervalMs(kDeckA), 100);
  EXPECT_EQ(running.ConsoleLogic().Faders().FaderIntervalMs(kDeckB), 100);
  EXPECT_EQ(running.Decks().LiveCrossfadeSeconds, 8);
  EXPECT_TRUE(running.Decks().LiveCrossfadeOptions.FromPunchOut);  // the dialog opens at PunchOut
}

}  // namespace
