/*
 * Tests the mixer panel and level meter of a session whose fake factory hands out a
 * FakeMixerDevice as its own mixer. The first test checks the strip captions built from the
 * device's controls and the saved line preferences, then edits one strip and checks what Shutdown
 * writes back. The second test sets levels on lines and controls, shuts down, and starts a second
 * Session on the same store with a new device, to see each level restored.
 */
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
    // Only IsStarted ends the wait, so a start-up that aborts fails the check at the timeout.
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
  // Strip 3 starts on control 104, which gives its Bass caption; strip 1 has no saved line and
  // shows "UNDEF".
  store.Write(prefs::Line[3], "104");
  Session& session = Started();
  EXPECT_EQ(session.Mixer().Caption(0), "Volume Fader for the Master");
  EXPECT_EQ(session.Mixer().Caption(1), "UNDEF");
  EXPECT_EQ(session.Mixer().Caption(3), "Bass Fader for the Master");
  EXPECT_TRUE(session.Meter().IsRunning());
  // Strip 1 is switched to entry 0, the Master line, so Shutdown saves its id, "1", as Line[1].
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

// Korvel's own mixer as the engine lists it.
std::shared_ptr<FakeMixerDevice> OwnMixer() {
  auto device = std::make_shared<FakeMixerDevice>();
  device->lines = {{"Master", 1}, {"Deck A", 2}, {"Deck B", 3}, {"Presets", 4}, {"Preview", 5}};
  device->controls = {{"Master Volume", 101, MixerDevice::kVolume, false, "Master"},
                      {"Wave", 102, MixerDevice::kVolume, false, "Players"},
                      {"Bass", 104, MixerDevice::kBass, false, "Master"},
                      {"Treble", 105, MixerDevice::kTreble, false, "Master"}};
  return device;
}

TEST_F(SessionMixerTest, TheOwnMixersLevelsComeBackAtTheNextStart) {
  const auto first = OwnMixer();
  factory->ownMixer = first;
  Session& session = Started();
  // Ids 1 to 5 are the device's lines and 101 and up its controls. Levels run from 0 to 1, and 0.0
  // is included so that a zero level must come back too.
  const std::map<std::int32_t, double> set = {{1, 0.25},  {3, 0.0},   {4, 0.6},
                                              {102, 0.8}, {104, 0.3}, {105, 1.0}};
  for (const auto& [id, level] : set) {
    ASSERT_TRUE(first->SetLevel(id, level));
  }
  session.Shutdown();
  // Levels are stored in thousandths: 0.25 becomes "250".
  EXPECT_EQ(store.Read(prefs::LevelMaster), "250");
  // 4000 thousandths would be 4.0, so the preview line, id 5, comes back at 1.0.
  store.Write(prefs::LevelPreview, "4000");  // out of range: held to the top

  auto nextFactory = std::make_unique<FakePlayerFactory>();
  const auto second = OwnMixer();
  nextFactory->ownMixer = second;
  // A second session is built by hand on the same store, folders and messages, with its own
  // factory and a SystemMixers made from that factory.
  auto mixers = std::make_unique<SystemMixers>(*nextFactory);
  Session next(store, std::move(nextFactory), std::move(mixers), folders, messages, QString());
  next.BeginStartUp();
  ASSERT_TRUE(WaitFor([&] { return next.IsStarted(); }));
  for (const auto& [id, level] : set) {
    EXPECT_DOUBLE_EQ(*second->Level(id), level) << id;
  }
  EXPECT_DOUBLE_EQ(*second->Level(2), 1.0);  // Deck A, never moved: full, as it started
  EXPECT_DOUBLE_EQ(*second->Level(5), 1.0);
  next.Shutdown();
}

}  // namespace
