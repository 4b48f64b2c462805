#include "support/fakemixerdevice.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

namespace {

// The mixer strips and the level meter at their places in start-up and shutdown.
class SessionMixerTest : public SessionFixture {
protected:
  Session& Started() {
    Session& made = MakeSession();
    made.BeginStartUp();
    EXPECT_TRUE(WaitFor([&] { return made.IsStarted(); }));
    return made;
  }
};

TEST_F(SessionMixerTest, StartUpBuildsTheStripsOnThePlayersMixerAndShutdownSavesThem) {
  auto device = std::make_shared<FakeMixerDevice>();
  device->lines = {{"Master", 1}};
  device->controls = {{"Master Volume", 101, MixerDevice::kVolume, false, "Master"},
                      {"Bass", 104, MixerDevice::kBass, false, "Master"}};
  factory->ownMixer = device;
  store.Write(prefs::Line[3], "104");
  Session& session = Started();
  EXPECT_EQ(session.Mixer().Caption(0), "Volume Fader for the Master");
  EXPECT_EQ(session.Mixer().Caption(1), "UNDEF");
  EXPECT_EQ(session.Mixer().Caption(3), "Bass Fader for the Master");
  EXPECT_TRUE(session.Meter().IsRunning());
  session.Mixer().MouseButton(1, 2);
  session.Mixer().EntryTicked(0);  // Master, the line
  session.Mixer().Done();
  session.Shutdown();
  EXPECT_FALSE(session.Meter().IsRunning());
  EXPECT_EQ(store.Read(prefs::Mixer), "0");
  EXPECT_EQ(store.Read(prefs::Line[0]), "101");
  EXPECT_EQ(store.Read(prefs::Line[1]), "1");
  EXPECT_EQ(store.Read(prefs::Line[2]), "104");
  EXPECT_EQ(store.Read(prefs::Line[3]), "104");
}

}  // namespace
