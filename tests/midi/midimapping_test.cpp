/*
 * Checks how midimapping::Parse reads a JSON controller mapping, and how MappingLibrary picks a
 * mapping for a port. Parse returns a MappingRead that holds either a mapping or an error. The
 * error text starts with the given file name and a line number. A mapping written out by ToJson
 * must parse back to the same JSON. The library loads a user folder and gathers an error for each
 * file it cannot read. A port that no mapping names gets the shipped "Generic MIDI" mapping.
 */
#include "midi/midimapping.h"
#include "midi/mappinglibrary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct BadFile {
  const char* text;
  int line;
  const char* says;
};

// Each bad file is refused with its name, the line where the fault is, and what it is.
const BadFile kBadFiles[] = {
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n  {\"midi\": [144, 16],}\n]}",
     4, ""},
    {"{\"korvel_mapping\": 2, \"name\": \"x\", \"controls\": []}", 1, "korvel_mapping"},
    {"{\"korvel_mapping\": 1,\n \"controls\": []}", 1, "no \"name\""},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [144, 16], \"control\": \"A.play\"},\n"
     "  {\"midi\": [144, 17], \"control\": \"A.plya\"}\n]}",
     5, "A.play"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [100, 16], \"control\": \"A.play\"}\n]}",
     4, "status byte"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [144, 16, 48], \"control\": \"A.play\"}\n]}",
     4, "low data byte"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [176, 16], \"control\": \"A.jog\", \"encoding\": \"binary\"}\n]}",
     4, "twos_complement"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [176, 16], \"control\": \"A.volume\", \"touch\": true}\n]}",
     4, "jog"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [\n"
     "  {\"midi\": [176, 16], \"control\": \"A.volume\", \"colour\": 3}\n]}",
     4, "colour"},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [],\n"
     " \"lights\": [\n  {\"control\": \"A.play\", \"midi\": [144, 16], \"on\": 300}\n]}",
     5, "\"on\""},
    {"{\"korvel_mapping\": 1,\n \"name\": \"x\",\n \"controls\": [],\n \"shift\": [144]}", 4,
     "shift"},
};

// ASSERT_FALSE stops the test at the first entry that parses, so later entries are not checked
// after that.
TEST(MidiMappingTest, BadFilesAreRefusedWithTheirFileAndLine) {
  for (const BadFile& bad : kBadFiles) {
    const MappingRead read = midimapping::Parse(bad.text, "pad.json");
    ASSERT_FALSE(read.mapping) << bad.text;
    EXPECT_TRUE(read.error.startsWith(QStringLiteral("pad.json, line %1: ").arg(bad.line)))
        << read.error.toStdString();
    EXPECT_TRUE(read.error.contains(QLatin1String(bad.says))) << read.error.toStdString();
  }
}

// The control name is misspelt on purpose. The error must offer the nearest real name, not just
// say that the name is unknown.
TEST(MidiMappingTest, AnUnknownControlIsRefusedWithTheCloseNames) {
  const MappingRead read = midimapping::Parse(
      R"({"korvel_mapping": 1, "name": "x", "controls": [{"midi": [176, 7], "control": "A.volme"}]})",
      "pad.json");
  ASSERT_FALSE(read.mapping);
  EXPECT_TRUE(read.error.contains("close names: A.volume")) << read.error.toStdString();
}

// The mapping parses, then goes through ToJson and Parse again, and ToJson runs on both results.
// Equal JSON shows that nothing ToJson writes is lost when it is read back.
TEST(MidiMappingTest, TheFormatReadsBackAsWritten) {
  const MappingRead read = midimapping::Parse(R"({"korvel_mapping": 1, "name": "My Controller",
    "ports": ["My Controller MIDI 1"],
    "controls": [{"midi": [144, 16], "control": "A.play"}, {"midi": [176, 7], "control": "A.volume"},
      {"midi": [176, 8, 40], "control": "A.pitch", "invert": true},
      {"midi": [176, 33], "control": "A.jog", "encoding": "twos_complement"},
      {"midi": [144, 32], "control": "A.jog", "touch": true},
      {"midi": [144, 17], "control": "B.play", "shift": true, "soft_takeover": false}],
    "shift": [144, 64], "lights": [{"control": "A.play", "midi": [144, 16], "on": 127, "off": 0}]})",
                                              "mine.json");
  ASSERT_TRUE(read.mapping) << read.error.toStdString();
  const MidiMapping& mapping = *read.mapping;
  ASSERT_EQ(mapping.controls.size(), 6u);
  // A third "midi" byte is kept as the low data byte of a 14-bit control: [176, 8, 40] gives lsb
  // 40.
  EXPECT_EQ(mapping.controls[2].lsb, std::optional<std::uint8_t>(40));
  EXPECT_TRUE(mapping.controls[2].invert);
  EXPECT_EQ(mapping.controls[3].encoding, MidiEncoding::TwosComplement);
  EXPECT_TRUE(mapping.controls[4].touch);
  // "B." gives deck 1, so decks count from 0 with A as 0.
  EXPECT_EQ(mapping.controls[5].control.deck, 1);
  EXPECT_TRUE(mapping.controls[5].shift);
  ASSERT_TRUE(mapping.shift);
  // The "shift" pair [144, 64] is kept as a message, with its second byte in data1.
  EXPECT_EQ(mapping.shift->data1, 64);
  ASSERT_EQ(mapping.lights.size(), 1u);

  const MappingRead again = midimapping::Parse(midimapping::ToJson(mapping), "again.json");
  ASSERT_TRUE(again.mapping) << again.error.toStdString();
  EXPECT_EQ(midimapping::ToJson(*again.mapping), midimapping::ToJson(mapping));
}

TEST(MidiMappingTest, APortNamedByAMappingTakesItOverOneForAnyPort) {
  QTemporaryDir user;
  QFile own(QDir(user.path()).filePath("pad.json"));
  ASSERT_TRUE(own.open(QIODevice::WriteOnly));
  own.write(R"({"korvel_mapping": 1, "name": "Pad", "ports": ["Pad MIDI"], "controls": []})");
  own.close();
  QFile broken(QDir(user.path()).filePath("broken.json"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("{\"korvel_mapping\": 1,\n\"name\": }");
  broken.close();

  MappingLibrary library(user.path());
  library.Load();
  // Only the broken file gives an error. The good file still loads beside it.
  ASSERT_EQ(library.Errors().size(), 1);
  EXPECT_TRUE(library.Errors()[0].contains("broken.json, line 2"))
      << library.Errors()[0].toStdString();
  // The port's full name contains the "Pad MIDI" that the mapping lists, so its own mapping wins
  // over the generic one.
  ASSERT_TRUE(library.For("Pad:Pad MIDI 1 24:0"));
  EXPECT_EQ(library.For("Pad:Pad MIDI 1 24:0")->mapping.name, "Pad");
  ASSERT_TRUE(library.For("Other:Other 28:0"));
  EXPECT_EQ(library.For("Other:Other 28:0")->mapping.name, "Generic MIDI");
  EXPECT_TRUE(library.For("Other:Other 28:0")->shipped);
}

TEST(MidiMappingTest, GenericMidiMapsBothDecksOnChannelsOneAndTwo) {
  // The folder does not exist, so the library holds the shipped mappings alone and must report no
  // error for the missing folder.
  MappingLibrary library(QStringLiteral("/nonexistent"));
  library.Load();
  EXPECT_TRUE(library.Errors().isEmpty()) << library.Errors().join('\n').toStdString();
  const StoredMapping* generic = library.For("any");
  ASSERT_TRUE(generic);
  int deckA = 0;
  int deckB = 0;
  for (const MappingEntry& entry : generic->mapping.controls) {
    // The high nibble is the message kind (0x90 note on, 0xB0 control change) and the low nibble
    // is the channel, counted from 0. Every generic entry must be a note 0x30–0x3F or a controller
    // 0x10–0x1F.
    const int kind = entry.midi.status & 0xF0;
    const int data = entry.midi.data1;
    EXPECT_TRUE((kind == 0x90 && data >= 0x30 && data <= 0x3F) ||
                (kind == 0xB0 && data >= 0x10 && data <= 0x1F));
    // Deck A entries are counted only on channel 1 (nibble 0) and deck B entries only on channel 2
    // (nibble 1). Equal counts above 16 mean the two decks mirror each other.
    deckA += entry.control.deck == 0 && (entry.midi.status & 0x0F) == 0 ? 1 : 0;
    deckB += entry.control.deck == 1 && (entry.midi.status & 0x0F) == 1 ? 1 : 0;
  }
  EXPECT_EQ(deckA, deckB);
  EXPECT_GT(deckA, 16);
}

}  // namespace
