/*
 * Checks how key numbers convert to and from text in three notations: Camelot, Open Key and note
 * names. Every key must write out and read back in any letter case. Other spellings of a key must
 * read as that same key, text that names no key must be refused, and out-of-range numbers must
 * write nothing. It also checks compatibility: a key matches itself, its two wheel neighbours with
 * the same letter, and the key with the same wheel number.
 */
#include "beats/musicalkey.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A key number and the text expected for it in Camelot, Open Key and note-name form.
struct KnownKey {
  int key;
  const char* camelot;
  const char* openKey;
  const char* musical;
};

// The corners of each notation: C major and A minor at the wheel's start, keys with sharps and
// flats, and the wheel's wrap from 12 to 1.
constexpr KnownKey kKnownKeys[] = {
    {1, "8B", "1d", "C"},     {22, "8A", "1m", "Am"},  {8, "9B", "2d", "G"},
    {6, "7B", "12d", "F"},    {15, "7A", "12m", "Dm"}, {7, "2B", "7d", "F#"},
    {19, "11A", "4m", "F#m"}, {11, "6B", "11d", "Bb"}, {23, "3A", "8m", "Bbm"},
    {16, "2A", "7m", "Ebm"},  {2, "3B", "8d", "Db"},   {21, "1A", "6m", "G#m"},
    {12, "1B", "6d", "B"},    {5, "12B", "5d", "E"},   {14, "12A", "5m", "C#m"},
};

TEST(MusicalKeyTest, WritesKnownKeysInEachNotation) {
  // Across the table, each Open Key number is the Camelot number less seven, wrapping from 1 to
  // 12, with B written d and A written m: 8B is 1d and 7B is 12d.
  for (const KnownKey& known : kKnownKeys) {
    SCOPED_TRACE(known.musical);
    EXPECT_EQ(KeyText(known.key, KeyNotation::Camelot), QString::fromLatin1(known.camelot));
    EXPECT_EQ(KeyText(known.key, KeyNotation::OpenKey), QString::fromLatin1(known.openKey));
    EXPECT_EQ(KeyText(known.key, KeyNotation::Musical), QString::fromLatin1(known.musical));
  }
}

TEST(MusicalKeyTest, EveryKeyReadsBackFromEachNotationInAnyCase) {
  for (int key = 1; key <= kKeyCount; ++key) {
    for (KeyNotation notation :
         {KeyNotation::Camelot, KeyNotation::OpenKey, KeyNotation::Musical}) {
      const QString text = KeyText(key, notation);
      SCOPED_TRACE(text.toStdString());
      EXPECT_EQ(ParseKey(text), key);
      EXPECT_EQ(ParseKey(text.toLower()), key);
      EXPECT_EQ(ParseKey(text.toUpper()), key);
    }
  }
}

TEST(MusicalKeyTest, TwelveDistinctNamesPerModeAndNotation) {
  // Writing every key in one notation must give kKeyCount different strings, so no two keys share
  // a name.
  for (KeyNotation notation : {KeyNotation::Camelot, KeyNotation::OpenKey, KeyNotation::Musical}) {
    QStringList names;
    for (int key = 1; key <= kKeyCount; ++key) {
      names << KeyText(key, notation);
    }
    names.removeDuplicates();
    EXPECT_EQ(names.size(), kKeyCount);
  }
}

TEST(MusicalKeyTest, ReadsOtherSpellingsOfTheSameKey) {
  const struct {
    const char* text;
    int key;
  } cases[] = {
      {"D#m", 16},    {"ebm", 16}, {"Gb", 7},     {"A minor", 22}, {"Amin", 22},
      {"C major", 1}, {"cmaj", 1}, {" 08a ", 22}, {"B\u266d", 11}, {"C\u266fm", 14},
      {"Cb", 12},     {"E#", 6},   {"bb", 11},    {"BBM", 23},     {"12D", 6},
  };
  // Leading zeros and surrounding spaces are accepted (" 08a " is 8A). Enharmonic spellings and
  // Unicode sharp and flat signs map to one key, so Cb is B and E# is F. Lowercase "bb" stays
  // B-flat major, and "12D" reads as Open Key.
  for (const auto& known : cases) {
    SCOPED_TRACE(known.text);
    EXPECT_EQ(ParseKey(QString::fromUtf8(known.text)), known.key);
  }
}

TEST(MusicalKeyTest, RefusesTextThatNamesNoKey) {
  // Refused: wheel numbers outside 1 to 12, letters other than A and B, a number with no letter,
  // chord extensions, doubled sharps and a Camelot code run into a mode mark.
  for (const char* text : {"", "  ", "13A", "0B", "8C", "8", "H", "Am7", "C##", "8Am", "minor"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParseKey(QString::fromLatin1(text)), std::nullopt);
  }
  // Numbers outside the key range, kNoKey among them, write empty text.
  EXPECT_TRUE(KeyText(kNoKey, KeyNotation::Camelot).isEmpty());
  EXPECT_TRUE(KeyText(25, KeyNotation::Musical).isEmpty());
  EXPECT_TRUE(KeyText(-1, KeyNotation::OpenKey).isEmpty());
}

std::vector<int> Sorted(std::vector<int> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Text that fails to parse becomes kNoKey, which has no compatible keys.
int Key(const char* text) { return ParseKey(QString::fromLatin1(text)).value_or(kNoKey); }

TEST(MusicalKeyTest, CompatibleKeysAreNeighboursOnTheWheelAndTheRelativeKey) {
  // 8A matches itself, 7A and 9A beside it, and 8B with the same number.
  EXPECT_EQ(Sorted(CompatibleKeys(Key("8A"))),
            Sorted({Key("8A"), Key("7A"), Key("9A"), Key("8B")}));
  // The wheel wraps round from 12 to 1.
  EXPECT_EQ(Sorted(CompatibleKeys(Key("12B"))),
            Sorted({Key("12B"), Key("11B"), Key("1B"), Key("12A")}));
  EXPECT_EQ(Sorted(CompatibleKeys(Key("1B"))),
            Sorted({Key("1B"), Key("12B"), Key("2B"), Key("1A")}));
  EXPECT_TRUE(CompatibleKeys(kNoKey).empty());
}

TEST(MusicalKeyTest, CompatibilityIsSymmetricAndFourKeysWide) {
  for (int a = 1; a <= kKeyCount; ++a) {
    // The count is four because each key is counted as compatible with itself.
    int compatible = 0;
    for (int b = 1; b <= kKeyCount; ++b) {
      EXPECT_EQ(KeysCompatible(a, b), KeysCompatible(b, a)) << a << " " << b;
      compatible += KeysCompatible(a, b) ? 1 : 0;
    }
    EXPECT_EQ(compatible, 4) << a;
  }
  EXPECT_TRUE(KeysCompatible(Key("C"), Key("Am")));
  EXPECT_TRUE(KeysCompatible(Key("C"), Key("G")));
  EXPECT_FALSE(KeysCompatible(Key("C"), Key("D")));
  EXPECT_FALSE(KeysCompatible(Key("C"), Key("Cm")));
  // An absent key matches nothing, not even another absent key.
  EXPECT_FALSE(KeysCompatible(kNoKey, kNoKey));
}

}  // namespace
