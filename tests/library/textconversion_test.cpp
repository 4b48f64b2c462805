/*
 * Tests the text helpers: reading a number from the start of a string, capitalising words, and
 * splitting, decoding and encoding the lines of data files.
 */
#include "library/textconversion.h"
#include "library/textlines.h"

#include <gtest/gtest.h>

namespace {

TEST(LeadingNumberTest, TakesTheLongestDecimalPrefix) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" 1999 ", 1999}, {"-3000 ", -3000}, {" .5 ", 0.5}, {"-.5", -0.5}, {"128.5abc", 128.5},
      {"\t 7", 7},      {"1.", 1},         {"+4", 4},     {"1e3", 1000}, {"2E-2x", 0.02},
      {"12e", 12},      {"12e+", 12},      {"", 0},       {"abc", 0},    {".", 0},
      {"-", 0},         {"- 5", 0},        {"1e999", 0},  {"0x10", 0},   {"1,5", 1},
  };
  // Leading blanks are skipped and reading stops at the first character that cannot extend the
  // number. So "12e+" gives 12, "1,5" gives 1 and "0x10" gives only its 0. No digits, a blank
  // after the sign, or a value out of range such as "1e999" all give 0.
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
  }
}

TEST(ProperCaseTest, UpperCasesTheFirstLetterOfEachBlankSeparatedWord) {
  const struct {
    const char* text;
    const char* proper;
  } cases[] = {
      {"abba - sos", "Abba - Sos"},
      {"HELLO wORLD", "Hello World"},
      {"rock-n-roll (live mix)", "Rock-n-roll (live Mix)"},
      {"a\tb\nc\rd\ve\ff", "A\tB\nC\rD\vE\fF"},
      {"o'neil 2pac", "O'neil 2pac"},
      {"", ""},
  };
  // Only blanks start a word, so a letter after a hyphen, apostrophe, bracket or digit is
  // lower-cased. That is why "(live" stays lower: its first character is the bracket.
  for (const auto& c : cases) {
    EXPECT_EQ(ProperCase(QString::fromLatin1(c.text)), QString::fromLatin1(c.proper)) << c.text;
  }
  EXPECT_EQ(ProperCase(QStringLiteral("élan VITAL")), QStringLiteral("Élan Vital"));
}

TEST(TextLinesTest, SplitsAtLineEndsOfEitherKind) {
  const struct {
    QByteArray bytes;
    QList<QByteArray> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"\r\n", {""}},
      {"a\r\n\r\n", {"a", ""}},
      {"a\rb\r\n", {"a\rb"}},
  };
  // A final line end adds no empty line, and a lone carriage return stays in the text instead of
  // breaking the line.
  for (const auto& c : cases) {
    QList<QByteArray> lines;
    for (QByteArrayView line : SplitLines(c.bytes)) {
      lines.append(line.toByteArray());
    }
    EXPECT_EQ(lines, c.lines) << c.bytes.toStdString();
  }
}

TEST(TextLinesTest, ReadsUtf8AndFallsBackToWindows1252PerLine) {
  EXPECT_EQ(DecodeLine("caf\xC3\xA9"), QStringLiteral("café"));
  // A line that is not valid UTF-8 is read as Windows-1252 on its own, so one file may mix both.
  EXPECT_EQ(DecodeLine("caf\xE9 \x80"), QStringLiteral("café €"));
  EXPECT_EQ(DecodeLines("caf\xC3\xA9\r\ncaf\xE9\r\n"),
            QStringList({QStringLiteral("café"), QStringLiteral("café")}));
  // Only the file's own byte-order mark is dropped; one inside the text stays.
  EXPECT_EQ(DecodeLines("\xEF\xBB\xBF"
                        "a\n\xEF\xBB\xBF"
                        "b"),
            QStringList({QStringLiteral("a"), QStringLiteral("\uFEFFb")}));
  // Every line, empty ones included, is written as UTF-8 ending in CR LF.
  EXPECT_EQ(EncodeLines({QStringLiteral("café"), QString()}), QByteArray("caf\xC3\xA9\r\n\r\n"));
  EXPECT_TRUE(HoldsLineBreak("a\nb"));
  EXPECT_TRUE(HoldsLineBreak("a\rb"));
  EXPECT_FALSE(HoldsLineBreak("a b"));
}

}  // namespace
