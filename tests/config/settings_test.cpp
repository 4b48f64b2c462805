/*
 * Tests the conversions from stored setting text to numbers and switches, and PreferencesStore
 * over an IniSettingsBackend file in a temporary folder. The store reads an absent key as its
 * default, and numbers read through ReadInRange are held to each key's range. It keeps what it
 * read from the file in memory and passes each write on to the file. Several tests write through
 * one store inside a block, then open a new backend and store on the same path to see what reached
 * disk.
 */
#include "config/preferencesstore.h"
#include "config/settingconversion.h"
#include "platform/inisettingsbackend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

struct ConversionCase {
  const char* text;
  std::optional<int> int16;  // nothing: a conversion error is expected
  int errorNumber;
};

TEST(SettingConversion, WholeNumbersFromStoredText) {
  // Spaces around the number are allowed, and an exponent is accepted ("1e3" gives 1000).
  // Fractions round to a whole number: 2.5 gives 2 and 3.5 gives 4, which fits rounding halves to
  // even. Text outside the int16 range gives error 6, and text that is not wholly a number, or
  // empty, gives 13.
  const ConversionCase cases[] = {
      {"5", 5, 0},   {"-1", -1, 0},       {" 3000 ", 3000, 0}, {"2.5", 2, 0},
      {"3.5", 4, 0}, {"32767", 32767, 0}, {"32768", {}, 6},    {"-32769", {}, 6},
      {"", {}, 13},  {"abc", {}, 13},     {"5x", {}, 13},      {"1e3", 1000, 0},
  };
  for (const ConversionCase& c : cases) {
    const Converted<int16_t> result = ToInt16(c.text);
    if (c.int16) {
      ASSERT_TRUE(std::holds_alternative<int16_t>(result)) << c.text;
      EXPECT_EQ(std::get<int16_t>(result), *c.int16) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<SettingError>(result)) << c.text;
      EXPECT_EQ(std::get<SettingError>(result).number, c.errorNumber) << c.text;
    }
  }
}

TEST(SettingConversion, AnyNonZeroNumberIsOn) {
  // Any non-zero number is on, a negative one too. Text that is not a number is an error, not off.
  EXPECT_TRUE(std::get<bool>(ToSwitch("1")));
  EXPECT_TRUE(std::get<bool>(ToSwitch("-7")));
  EXPECT_FALSE(std::get<bool>(ToSwitch("0")));
  EXPECT_TRUE(std::holds_alternative<SettingError>(ToSwitch("on")));
}

TEST(PreferencesStore, AbsentKeysReadAsTheirDefaults) {
  QTemporaryDir dir;
  IniSettingsBackend backend(dir.filePath("Korvel.ini"));
  PreferencesStore store(backend);
  // With nothing in the file, each key reads as its own default.
  EXPECT_EQ(store.Read(prefs::XFading), "5");
  EXPECT_EQ(store.Read(prefs::VolA), "3000");
  EXPECT_EQ(store.Read(prefs::Line[2]), "-1");
  EXPECT_EQ(store.Read(prefs::Preset[3]), "");
  EXPECT_EQ(store.Read(prefs::LastDir), "c:\\");
  // For a key the store has no default for, ReadSetting returns the default its caller passes.
  EXPECT_EQ(store.ReadSetting("Preferences", "NoSuchKey", "7"), "7");
}

// Every whole-number setting the program runs on, as it reads it: held to its range, and a
// stored text that is no number (or too large for any number the program keeps) gives the
// default.
TEST(PreferencesStore, NumbersAreReadHeldToTheirRangeAndGarbageGivesTheDefault) {
  struct RangeCase {
    const PreferenceKey& key;
    const char* stored;
    int read;
  };
  // Numbers outside the range are held to the nearer end: XFading 11 reads 10, -3 reads 0, and
  // Line[1] -7 reads -1. Text that is no number gives the default. So does 1e12, which is too
  // large, so FadeTiming reads 5 while 100000 reads 100.
  const RangeCase cases[] = {
      {prefs::XFading, "7", 7},
      {prefs::XFading, "11", 10},
      {prefs::XFading, "-3", 0},
      {prefs::XFading, "five", 5},
      {prefs::FadeTiming, "0", 1},
      {prefs::FadeTiming, "100000", 100},
      {prefs::FadeTiming, "1e12", 5},
      {prefs::FadeTiming, "", 5},
      {prefs::AudioBufferMs, "20", 20},
      {prefs::AudioBufferMs, "-50", 0},
      {prefs::AudioBufferMs, "99999", 1000},
      {prefs::AudioBufferMs, "fast", 0},
      {prefs::Line[1], "102", 102},
      {prefs::Line[1], "-7", -1},
      {prefs::Line[1], "Wave", -1},
      {prefs::XFadingPos, "4", 1},
  };
  QTemporaryDir dir;
  IniSettingsBackend backend(dir.filePath("Korvel.ini"));
  PreferencesStore store(backend);
  for (const RangeCase& c : cases) {
    ASSERT_TRUE(store.Write(c.key, c.stored));
    // Each case writes first, so the read sees that write from the store's memory.
    EXPECT_EQ(ReadInRange(store, c.key), c.read) << c.key.key << "=" << c.stored;
  }
}

TEST(PreferencesStore, WrittenTextsSurviveANewStoreOnTheSameFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Korvel.ini");
  {
    IniSettingsBackend backend(path);
    PreferencesStore store(backend);
    EXPECT_TRUE(store.Write(prefs::VolA, "4500"));
    EXPECT_TRUE(store.Write(prefs::Preset[0], "/music/a, b & c/intro.wav"));
    EXPECT_TRUE(store.Write(prefs::Line[1], "-1"));
    EXPECT_TRUE(store.Write(prefs::Preset[1], ""));
  }
  IniSettingsBackend backend(path);
  PreferencesStore store(backend);
  EXPECT_EQ(store.Read(prefs::VolA), "4500");
  EXPECT_EQ(store.Read(prefs::Preset[0]), "/music/a, b & c/intro.wav");
  EXPECT_EQ(store.Read(prefs::Line[1]), "-1");
  // An empty preset was written and reads back empty, not as an absent key's default.
  EXPECT_EQ(store.ReadSetting("Preferences", "Preset1", "x"), "");
  // The raw file holds both the Preferences and the CustomMixer section headers.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("[Preferences]"));
  EXPECT_TRUE(text.contains("[CustomMixer]"));
}

// The file is read once: later reads come from memory, so a file changed behind the store's
// back is not seen (only this process writes it), while the store's own writes are seen at once
// and reach the file.
TEST(PreferencesStore, ReadsComeFromMemoryAndSeeEveryWriteAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Korvel.ini");
  {
    IniSettingsBackend backend(path);
    PreferencesStore store(backend);
    ASSERT_TRUE(store.Write(prefs::VolA, "4500"));
    ASSERT_TRUE(store.Write(prefs::Line[1], "7"));
  }
  IniSettingsBackend backend(path);
  PreferencesStore store(backend);
  EXPECT_EQ(store.Read(prefs::VolA), "4500");

  const auto replaceFile = [&path](const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
  };
  // The new file sets VolA and Line[1] to new values and gives XFading a value, 9, that this
  // process never wrote.
  replaceFile(QStringLiteral("[%1]\n%2=1\n%3=2\n%4=9\n")
                  .arg(prefs::VolA.section, prefs::VolA.key, prefs::Line[1].key, prefs::XFading.key)
                  .toUtf8());
  EXPECT_EQ(store.Read(prefs::VolA), "4500");
  EXPECT_EQ(store.Read(prefs::Line[1]), "7");
  // XFading still reads its default 5, not the 9 now in the file, since the file was read only
  // once.
  EXPECT_EQ(store.Read(prefs::XFading), "5");
  // Even with the file deleted, reads keep coming from memory.
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(store.Read(prefs::VolA), "4500");

  ASSERT_TRUE(store.Write(prefs::VolA, "3100"));
  EXPECT_EQ(store.Read(prefs::VolA), "3100");
  ASSERT_TRUE(store.Write(prefs::VolA, "3200"));
  EXPECT_EQ(store.Read(prefs::VolA), "3200");
  // A fresh backend reads 3200, so the writes made after the deletion put a file back with the
  // latest value.
  IniSettingsBackend reopened(path);
  EXPECT_EQ(PreferencesStore(reopened).Read(prefs::VolA), "3200");
}

TEST(PreferencesStore, WriteIntoAnUnwritableFolderFailsAndKeepsTheOldFile) {
  if (::geteuid() == 0) {
    // root writes through folder permissions; make the target a folder instead.
    QTemporaryDir dir;
    const QString path = dir.filePath("Korvel.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    // With a folder standing at the file's path, Write returns false.
    IniSettingsBackend backend(path);
    EXPECT_FALSE(PreferencesStore(backend).Write(prefs::VolA, "1"));
    return;
  }
  QTemporaryDir dir;
  const QString path = dir.filePath("Korvel.ini");
  {
    IniSettingsBackend backend(path);
    ASSERT_TRUE(PreferencesStore(backend).Write(prefs::VolA, "1"));
  }
  ::chmod(QFile::encodeName(dir.path()).constData(), 0500);
  ::chmod(QFile::encodeName(path).constData(), 0400);
  // The folder is now read and search only, and the file read only, both for the owner. The old
  // value can be read, but the file cannot be replaced or changed.
  IniSettingsBackend backend(path);
  PreferencesStore store(backend);
  EXPECT_FALSE(store.Write(prefs::VolA, "2"));
  // The failed write leaves the store reading the old value 1, not the 2 it was asked to write.
  EXPECT_EQ(store.Read(prefs::VolA), "1");
  ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
}

}  // namespace
