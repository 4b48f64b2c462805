/*
 * Tests MidiControllers against fake ports. Ports plugged and unplugged are opened and let go, and
 * a button press reaches its control with its light sent back. Jog wheel events go to the deck
 * motion on the calling thread, and a learned button is saved to a mapping file for its port and
 * can be removed. The fake controls report each change back to the controllers, and that report is
 * what sends the lights.
 */
#include "controltargetfake.h"
#include "support/fakemidiports.h"
#include "support/waitfor.h"

#include "midi/midicontrollers.h"
#include "platform/deckmotion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPad = QStringLiteral("Pad:Pad MIDI 1 24:0");
const ControlAddress kPlayA{0, Control::Play};

// Keeps the wheel movements that reached it.
class KeptMotion : public DeckMotion {
public:
  void Bind(int, ServerPlayer*) override {}
  bool Move(int deck, const DeckMotionEvent& event) override {
    moves.emplace_back(deck, event);
    return true;
  }
  std::vector<std::pair<int, DeckMotionEvent>> moves;
};

class MidiControllersTest : public ::testing::Test {
protected:
  // The controls report each change to the controllers so lights follow control values, and the
  // pad is plugged before any test calls Start.
  MidiControllersTest() {
    controls.told = &controllers;
    ports.Plug(kPad);
  }

  QTemporaryDir user;
  FakeMidiPorts ports;
  MappingLibrary mappings{user.path()};
  FakeControls controls;
  KeptMotion motion;
  // Declared last, because members are built in declaration order and it needs the ports,
  // mappings, controls and motion above it.
  MidiControllers controllers{ports, mappings, controls, &motion};
};

TEST_F(MidiControllersTest, PortsThatComeAndGoAreOpenedAndLetGo) {
  controllers.Start();
  EXPECT_TRUE(ports.IsOpen(kPad));
  ports.Plug("Knobs:Knobs MIDI 1 28:0");
  controllers.CheckPorts();
  EXPECT_TRUE(ports.IsOpen("Knobs:Knobs MIDI 1 28:0"));
  ports.Unplug(kPad);
  controllers.CheckPorts();
  EXPECT_FALSE(ports.IsOpen(kPad));
  // Only the knobs port remains, and it uses Generic MIDI.
  ASSERT_EQ(controllers.Controllers().size(), 1u);
  EXPECT_EQ(controllers.Controllers()[0].mapping, "Generic MIDI");
}

TEST_F(MidiControllersTest, AButtonReachesItsControlAndItsLightComesBack) {
  controllers.Start();
  // Every light is sent as the controller connects: play is off.
  ASSERT_FALSE(ports.Sent(kPad).empty());
  // Cleared so that only the light caused by the press below is counted.
  ports.Sent(kPad).clear();
  ASSERT_TRUE(ports.Play(kPad, {0x90, 0x30, 127}));
  ASSERT_TRUE(WaitFor([&] { return controls.Value(kPlayA) == 1; }));
  ASSERT_EQ(ports.Sent(kPad).size(), 1u);
  EXPECT_EQ(ports.Sent(kPad)[0].bytes, (std::array<std::uint8_t, 3>{0x90, 0x30, 127}));
}

TEST_F(MidiControllersTest, AJogWheelGoesStraightToTheDeckWithoutTheWindow) {
  controllers.Start();
  ASSERT_TRUE(ports.Play(kPad, {0x91, 0x3E, 127}, 7));
  ASSERT_TRUE(ports.Play(kPad, {0xB1, 0x12, 3}, 8));
  // No event loop turned: the wheel did not wait for the user-interface thread.
  ASSERT_EQ(motion.moves.size(), 2u);
  // Status 0x91 is a note-on on MIDI channel 2, which lands on deck index 1.
  EXPECT_EQ(motion.moves[0].first, 1);
  EXPECT_EQ(motion.moves[0].second.kind, DeckMotionEvent::Kind::Touch);
  EXPECT_EQ(motion.moves[1].second.ticks, 3);
  // The last argument to Play becomes the event's time in nanoseconds.
  EXPECT_EQ(motion.moves[1].second.timeNs, 8);
}

TEST_F(MidiControllersTest, ALearnedButtonIsWrittenToTheUsersMappingAndCanBeRemoved) {
  controllers.Start();
  int heard = 0;
  QObject::connect(&controllers, &MidiControllers::learnHeard,
                   [&](int messages) { heard = messages; });
  controllers.BeginLearn({1, Control::Headphones}, false);
  ASSERT_TRUE(ports.Play(kPad, {0x92, 5, 127}));
  ASSERT_TRUE(ports.Play(kPad, {0x82, 5, 0}));
  // A press and a release make two heard messages.
  ASSERT_TRUE(WaitFor([&] { return heard == 2; }));
  const MidiControllers::LearnResult result = controllers.FinishLearn();
  ASSERT_TRUE(result.learned) << result.text.toStdString();
  // The learned mapping is saved under a file named after the pad's port in the user's directory.
  const QString path = QDir(user.path()).filePath("pad-pad-midi-1.json");
  ASSERT_TRUE(QFile::exists(path)) << result.text.toStdString();
  EXPECT_EQ(controls.presses, 0) << "learning sets nothing";
  // The learned mapping names the port and is in use, with Generic MIDI's entries kept.
  ASSERT_EQ(controllers.Controllers()[0].mappingPath, path);
  ASSERT_TRUE(ports.Play(kPad, {0x92, 5, 127}));
  ASSERT_TRUE(WaitFor([&] { return controls.Value({1, Control::Headphones}) == 1; }));
  ASSERT_TRUE(ports.Play(kPad, {0x90, 0x30, 127}));
  ASSERT_TRUE(WaitFor([&] { return controls.Value(kPlayA) == 1; }));

  const auto& learned = mappings.For(kPad)->mapping.controls;
  const std::size_t last = learned.size() - 1;
  ASSERT_EQ(learned[last].midi.status, 0x92);
  // After removal, a further press must not flip Headphones from 1 back to 0.
  ASSERT_FALSE(controllers.TryRemoveEntry(path, last));
  ASSERT_TRUE(ports.Play(kPad, {0x92, 5, 127}));
  // Events are processed once, so a press that still reached the control would show in its value.
  QCoreApplication::processEvents();
  EXPECT_EQ(controls.Value({1, Control::Headphones}), 1) << "removed: the press did nothing";
}

}  // namespace
