/*
 * Checks how MidiTranslator turns raw three-byte MIDI messages into MidiActions (presses, values
 * and deck motions) under a parsed mapping. The translator keeps state between Translate calls:
 * the first half of a 14-bit control, the soft-takeover position fed by ValueChanged, and whether
 * shift is held. It also checks midimessage::RelativeTicks, which decodes the relative encodings
 * of jog wheels.
 */
#include "midi/miditranslator.h"

#include <gtest/gtest.h>

namespace {

// A bad mapping records a test failure and returns an empty MidiMapping, so the test carries on.
MidiMapping MappingOf(const char* json) {
  const MappingRead read = midimapping::Parse(json, "test.json");
  EXPECT_TRUE(read.mapping) << read.error.toStdString();
  return read.mapping.value_or(MidiMapping{});
}

// Each byte is cast to uint8_t, so the values passed must lie in 0..255.
MidiMessage Message(int status, int data1, int data2, std::int64_t timeNs = 0) {
  MidiMessage message;
  message.bytes = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                   static_cast<std::uint8_t>(data2)};
  message.size = 3;
  message.timeNs = timeNs;
  return message;
}

const ControlAddress kVolumeA{0, Control::Volume};

TEST(MidiTranslatorTest, AButtonPressesOnceAndItsReleaseDoesNothing) {
  MidiTranslator translator(MappingOf(
      R"({"korvel_mapping": 1, "name": "x", "controls": [{"midi": [144, 16], "control": "A.play"}]})"));
  const auto pressed = translator.Translate(Message(0x90, 16, 127));
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].kind, MidiAction::Kind::Press);
  EXPECT_EQ(pressed[0].control.control, Control::Play);
  // A note off (0x80) and a note on with velocity 0 are both releases, and a button's release
  // gives no action. 0x91 is channel 2, while the mapping's 144 is channel 1.
  EXPECT_TRUE(translator.Translate(Message(0x80, 16, 64)).empty());
  EXPECT_TRUE(translator.Translate(Message(0x90, 16, 0)).empty());
  EXPECT_TRUE(translator.Translate(Message(0x91, 16, 127)).empty()) << "another channel";
}

TEST(MidiTranslatorTest, AFourteenBitFaderJoinsItsHalves) {
  MidiTranslator translator(MappingOf(
      R"({"korvel_mapping": 1, "name": "x", "controls": [{"midi": [176, 7, 39], "control": "A.volume", "soft_takeover": false}]})"));
  // Controller 7 carries the high half and controller 39 the low half. The first message yields
  // nothing useful; the second joins them as 64*128 + 64 = 8256, and the volume range 0..6000
  // scales this to about 3023.6.
  translator.Translate(Message(0xB0, 7, 64));
  const auto actions = translator.Translate(Message(0xB0, 39, 0x40));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_DOUBLE_EQ(actions[0].value, 6000.0 * (64 * 128 + 64) / 16383);
}

TEST(MidiTranslatorTest, RelativeEncodingsTellTheirTicks) {
  struct Case {
    MidiEncoding encoding;
    int value;
    int ticks;
  };
  // TwosComplement reads values above 63 as negative: 127 - 128 = -1 and 66 - 128 = -62. Offset64
  // subtracts 64 (60 gives -4). SignMagnitude takes bit 6 as the sign, so 67 = 64 + 3 gives -3.
  const Case cases[] = {
      {MidiEncoding::TwosComplement, 1, 1},    {MidiEncoding::TwosComplement, 127, -1},
      {MidiEncoding::TwosComplement, 66, -62}, {MidiEncoding::Offset64, 65, 1},
      {MidiEncoding::Offset64, 60, -4},        {MidiEncoding::SignMagnitude, 3, 3},
      {MidiEncoding::SignMagnitude, 67, -3}};
  for (const Case& one : cases) {
    EXPECT_EQ(midimessage::RelativeTicks(one.encoding, one.value), one.ticks) << one.value;
  }
}

TEST(MidiTranslatorTest, SoftTakeoverWaitsUntilTheKnobPassesTheValue) {
  MidiTranslator translator(MappingOf(
      R"({"korvel_mapping": 1, "name": "x", "controls": [{"midi": [176, 7], "control": "A.volume"}]})"));
  // With 3000 of 6000, the knob must pass about 63.5 of 127. At 10 and 40 it is still below that,
  // so nothing is sent, and 70 crosses it.
  translator.ValueChanged(kVolumeA, 3000);  // the slider stands half way
  EXPECT_TRUE(translator.Translate(Message(0xB0, 7, 10)).empty());
  EXPECT_TRUE(translator.Translate(Message(0xB0, 7, 40)).empty());
  const auto passed = translator.Translate(Message(0xB0, 7, 70));
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_NEAR(passed[0].value, 6000.0 * 70 / 127, 1e-9);
  // Caught: it follows, even while the console tells the values it set a little later.
  translator.ValueChanged(kVolumeA, passed[0].value);
  EXPECT_EQ(translator.Translate(Message(0xB0, 7, 100)).size(), 1u);
  // Moved with the mouse: the knob has to come to it again.
  translator.ValueChanged(kVolumeA, 500);
  // 500 of 6000 is about knob 10.6, so a knob at 110 is far off and is ignored until it comes back
  // past it.
  EXPECT_TRUE(translator.Translate(Message(0xB0, 7, 110)).empty());
}

// The shift button, note 64, gives no action of its own. While it is held, an entry marked "shift"
// takes precedence over the plain entry for the same message. A note off for 64 drops back to the
// plain layer.
TEST(MidiTranslatorTest, ShiftHeldSwitchesToTheShiftLayer) {
  MidiTranslator translator(MappingOf(R"({"korvel_mapping": 1, "name": "x", "shift": [144, 64],
    "controls": [{"midi": [144, 16], "control": "A.play"},
                 {"midi": [144, 16], "control": "A.cue", "shift": true},
                 {"midi": [144, 17], "control": "A.back"}]})"));
  EXPECT_EQ(translator.Translate(Message(0x90, 16, 127))[0].control.control, Control::Play);
  EXPECT_TRUE(translator.Translate(Message(0x90, 64, 127)).empty());
  EXPECT_TRUE(translator.ShiftHeld());
  EXPECT_EQ(translator.Translate(Message(0x90, 16, 127))[0].control.control, Control::Cue);
  EXPECT_EQ(translator.Translate(Message(0x90, 17, 127))[0].control.control, Control::Back)
      << "a button without a shift entry acts as without shift";
  translator.Translate(Message(0x80, 64, 0));
  EXPECT_EQ(translator.Translate(Message(0x90, 16, 127))[0].control.control, Control::Play);
}

// Both entries target B.jog, on channel 2 (145 = 0x91 and 177 = 0xB1). The note on controller 32
// gives touch and release, and controller 33 gives turns. The message's timeNs is carried into the
// motion event.
TEST(MidiTranslatorTest, AJogWheelTurnsAndIsTouchedWithTheMessagesTime) {
  MidiTranslator translator(MappingOf(R"({"korvel_mapping": 1, "name": "x", "controls": [
    {"midi": [177, 33], "control": "B.jog", "encoding": "twos_complement"},
    {"midi": [145, 32], "control": "B.jog", "touch": true}]})"));
  const auto touched = translator.Translate(Message(0x91, 32, 127, 5));
  ASSERT_EQ(touched.size(), 1u);
  EXPECT_EQ(touched[0].kind, MidiAction::Kind::Motion);
  EXPECT_EQ(touched[0].control.deck, 1);
  EXPECT_EQ(touched[0].motion.kind, DeckMotionEvent::Kind::Touch);
  // 126 in two's complement is 126 - 128 = -2 ticks, so the wheel turned back.
  const auto back = translator.Translate(Message(0xB1, 33, 126, 9));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].motion.kind, DeckMotionEvent::Kind::Turn);
  EXPECT_EQ(back[0].motion.ticks, -2);
  EXPECT_EQ(back[0].motion.timeNs, 9);
  EXPECT_EQ(translator.Translate(Message(0x81, 32, 0))[0].motion.kind,
            DeckMotionEvent::Kind::Release);
}

// Pitch bend sends the low seven bits in data1 and the high seven in data2. 0x7F,0x7F is 16383,
// the top of the 0..32 range. 0,0x40 is 8192, which gives 32*8192/16383, just over 16.
TEST(MidiTranslatorTest, APitchBendLeverIsFourteenBits) {
  MidiTranslator translator(MappingOf(
      R"({"korvel_mapping": 1, "name": "x", "controls": [{"midi": [224, 0], "control": "A.pitch", "soft_takeover": false}]})"));
  const auto actions = translator.Translate(Message(0xE0, 0x7F, 0x7F));
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_DOUBLE_EQ(actions[0].value, 32);
  EXPECT_DOUBLE_EQ(translator.Translate(Message(0xE0, 0, 0x40))[0].value, 32.0 * 8192 / 16383);
}

}  // namespace
