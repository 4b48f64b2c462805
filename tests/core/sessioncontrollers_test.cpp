#include "core/sessioncontrollers.h"
#include "support/fakemidiports.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

namespace {

const QString kPad = QStringLiteral("Pad:Pad MIDI 1 24:0");

// A controller on the running session, with Generic MIDI: its messages set the console's controls
// and its lights follow them.
class SessionControllersTest : public SessionFixture {
protected:
  // The ports outlive the session, as in the program.
  ~SessionControllersTest() override { session.reset(); }

  Session& Start() {
    ports.Plug(kPad);
    Session& started = MakeSession();
    started.AttachControllers(ports, dir.filePath("controllers"));
    started.StartUp();
    return started;
  }

  FakeMidiPorts ports;
};

TEST_F(SessionControllersTest, AToggleIsSetThroughTheSurfaceAndItsLightFollows) {
  Session& running = Start();
  ASSERT_TRUE(running.IsStarted());
  ASSERT_TRUE(ports.IsOpen(kPad));
  const ControlAddress keyLockA{kDeckA, Control::KeyLock};
  ASSERT_EQ(running.Surface().Value(keyLockA), 0);
  ports.Sent(kPad).clear();
  ASSERT_TRUE(ports.Play(kPad, {0x90, 0x37, 127}));
  ASSERT_TRUE(WaitFor([&] { return running.Surface().Value(keyLockA) == 1; }));
  ASSERT_FALSE(ports.Sent(kPad).empty());
  EXPECT_EQ(ports.Sent(kPad).back().bytes, (std::array<std::uint8_t, 3>{0x90, 0x37, 127}));
}

TEST_F(SessionControllersTest, AFaderNearTheVolumeTakesItOver) {
  Session& running = Start();
  const ControlAddress volumeB{kDeckB, Control::Volume};
  const double standing = running.Surface().Value(volumeB);
  // Far from where the slider stands: nothing moves.
  const int far = standing > 3000 ? 0 : 127;
  ASSERT_TRUE(ports.Play(kPad, {0xB1, 0x10, far}));
  QCoreApplication::processEvents();
  EXPECT_EQ(running.Surface().Value(volumeB), standing);
  // Moved through it: the fader has the volume.
  const int near = static_cast<int>(standing / 6000 * 127);
  ASSERT_TRUE(ports.Play(kPad, {0xB1, 0x10, near}));
  ASSERT_TRUE(ports.Play(kPad, {0xB1, 0x10, 20}));
  ASSERT_TRUE(
      WaitFor([&] { return running.Surface().Value(volumeB) == std::lround(6000.0 * 20 / 127); }));
}

}  // namespace
