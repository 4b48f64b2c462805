/*
 * Tests how MidiLearner turns the messages heard after Begin into mapping entries. A note becomes
 * a button, and a controller with a partner 32 numbers above becomes a 14-bit fader. The values of
 * a turning knob choose its relative encoding, and a jog wheel gets both its wheel and touch
 * entries. A shift layer and the shift button itself are learned too.
 */
#include "midi/midilearner.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::array<int, 3>>;

// Feeds each triple to a fresh learner as one full three-byte message and returns what Decide
// makes of all of them.
MidiLearner::Outcome Learn(const ControlAddress& control, const Bytes& messages,
                           bool shiftLayer = false) {
  MidiLearner learner;
  learner.Begin(control, shiftLayer);
  for (const auto& bytes : messages) {
    MidiMessage message;
    message.bytes = {static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]),
                     static_cast<std::uint8_t>(bytes[2])};
    message.size = 3;
    learner.Feed(message);
  }
  return learner.Decide();
}

TEST(MidiLearnerTest, AButtonIsItsNote) {
  const auto outcome = Learn({0, Control::Play}, {{0x90, 16, 127}, {0x80, 16, 0}});
  ASSERT_EQ(outcome.entries.size(), 1u);
  EXPECT_EQ(outcome.entries[0].midi.status, 0x90);
  EXPECT_EQ(outcome.entries[0].midi.data1, 16);
  EXPECT_EQ(outcome.entries[0].encoding, MidiEncoding::Absolute);
  EXPECT_TRUE(outcome.description.contains("button"));
}

TEST(MidiLearnerTest, AFourteenBitFaderIsItsControllerAndThePartner32Above) {
  Bytes fader;
  for (int value = 20; value < 30; ++value) {
    fader.push_back({0xB1, 7, value});
    // The partner's values vary freely, as the low half of a 14-bit value would.
    fader.push_back({0xB1, 39, (value * 13) % 128});
  }
  const auto outcome = Learn({1, Control::Volume}, fader);
  ASSERT_EQ(outcome.entries.size(), 1u);
  EXPECT_EQ(outcome.entries[0].midi.data1, 7);
  // Controller 39 is the fader's controller 7 plus 32.
  EXPECT_EQ(outcome.entries[0].lsb, std::optional<std::uint8_t>(39));
}

TEST(MidiLearnerTest, ASevenBitFaderIsAbsolute) {
  const auto outcome =
      Learn({0, Control::Volume}, {{0xB0, 7, 3}, {0xB0, 7, 5}, {0xB0, 7, 9}, {0xB0, 7, 14}});
  ASSERT_EQ(outcome.entries.size(), 1u);
  EXPECT_FALSE(outcome.entries[0].lsb);
  EXPECT_EQ(outcome.entries[0].encoding, MidiEncoding::Absolute);
}

TEST(MidiLearnerTest, EachRelativeEncodingIsToldFromItsValues) {
  struct Case {
    Bytes turns;
    MidiEncoding encoding;
  };
  // Two's complement uses small values for forward turns and values just below 128 for backward
  // ones. Offset 64 centres on 64, and sign magnitude sets the 64 bit on small magnitudes to turn
  // backward.
  const Case cases[] = {
      {{{0xB0, 20, 1}, {0xB0, 20, 1}, {0xB0, 20, 2}, {0xB0, 20, 127}, {0xB0, 20, 126}},
       MidiEncoding::TwosComplement},
      {{{0xB0, 20, 65}, {0xB0, 20, 65}, {0xB0, 20, 66}, {0xB0, 20, 63}, {0xB0, 20, 62}},
       MidiEncoding::Offset64},
      {{{0xB0, 20, 1}, {0xB0, 20, 2}, {0xB0, 20, 1}, {0xB0, 20, 65}, {0xB0, 20, 66}},
       MidiEncoding::SignMagnitude},
  };
  for (const Case& one : cases) {
    const auto outcome = Learn({0, Control::Jump}, one.turns);
    ASSERT_EQ(outcome.entries.size(), 1u);
    EXPECT_EQ(outcome.entries[0].encoding, one.encoding) << outcome.description.toStdString();
  }
}

TEST(MidiLearnerTest, AJogWheelWithTouchIsItsWheelAndItsSensor) {
  const auto outcome = Learn({0, Control::Jog}, {{0x90, 32, 127},
                                                 {0xB0, 33, 1},
                                                 {0xB0, 33, 1},
                                                 {0xB0, 33, 2},
                                                 {0xB0, 33, 127},
                                                 {0x80, 32, 0}});
  // The wheel entry comes first and the touch sensor second, although the touch note was heard
  // first.
  ASSERT_EQ(outcome.entries.size(), 2u);
  EXPECT_EQ(outcome.entries[0].midi.data1, 33);
  EXPECT_EQ(outcome.entries[0].encoding, MidiEncoding::TwosComplement);
  EXPECT_FALSE(outcome.entries[0].touch);
  EXPECT_EQ(outcome.entries[1].midi.data1, 32);
  EXPECT_TRUE(outcome.entries[1].touch);
}

TEST(MidiLearnerTest, AShiftLayerAndTheShiftButtonAreLearned) {
  const auto layered = Learn({0, Control::Cue}, {{0x90, 16, 127}, {0x80, 16, 0}}, true);
  ASSERT_EQ(layered.entries.size(), 1u);
  EXPECT_TRUE(layered.entries[0].shift);

  MidiLearner learner;
  // Learning the shift button needs no control, and one press is enough.
  learner.BeginShiftButton();
  MidiMessage press;
  press.bytes = {0x90, 64, 127};
  press.size = 3;
  learner.Feed(press);
  const auto shift = learner.Decide();
  ASSERT_TRUE(shift.shift);
  EXPECT_EQ(shift.shift->data1, 64);
  // The shift button comes back on its own, with no control entries beside it.
  EXPECT_TRUE(shift.entries.empty());
}

TEST(MidiLearnerTest, NothingHeardIsSaid) {
  const auto outcome = Learn({0, Control::Play}, {});
  EXPECT_TRUE(outcome.entries.empty());
  // An empty learn gives no entries and an error text to show the user.
  EXPECT_FALSE(outcome.error.isEmpty());
}

}  // namespace
