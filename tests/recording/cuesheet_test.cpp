#include "recording/cuesheet.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// What every cue sheet reader takes in a quoted field: no quote, backslash, line break or control
// character of its own, and at most 80 characters, cut where a character ends.
TEST(CueSheetTest, TextsAreFieldsEveryReaderTakes) {
  const QString a79(79, QLatin1Char('a'));
  const QString a80(80, QLatin1Char('a'));
  const struct {
    QString text;
    QString field;
  } cases[] = {
      {"Plain Title", "Plain Title"},
      {QString::fromUtf8("Zoë – Café"), QString::fromUtf8("Zoë – Café")},
      {"Ann \"A\" Artist", "Ann 'A' Artist"},
      {"Ends in a backslash\\", "Ends in a backslash/"},
      {"AC\\DC", "AC/DC"},
      {"Two\r\nLines\tand a tab", "Two  Lines and a tab"},
      {QString("Bell\x07 and delete\x7f") + QChar(0x9b) + "!", "Bell and delete!"},
      {a80 + "b", a80},
      // A character outside the first plane is one character in two UTF-16 units.
      {a79 + QString::fromUtf8("😀b"), a79 + QString::fromUtf8("😀")},
      {a80 + QString::fromUtf8("😀"), a80},
      // A letter and its accent stay together or go together.
      {a79 + QString::fromUtf8("e\u0301"), a79},
      {QString(200, QLatin1Char('"')), QString(80, QLatin1Char('\''))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CueSheet::FieldText(c.text), c.field) << c.text.toStdString();
  }
}

QStringList Lines(const CueSheet& sheet) {
  return QString::fromUtf8(sheet.Text()).split(QStringLiteral("\r\n"));
}

// The file's type is one readers know for FLAC too; two songs heard within one cue frame get
// indexes of their own.
TEST(CueSheetTest, FileIsWaveAndEachTrackHasAnIndexOfItsOwn) {
  CueSheet sheet("Set", "Set.flac", 48000);
  sheet.AddSong("A", "First", 0);
  sheet.AddSong("B", "Second", 100);  // the same seventy-fifth of a second
  sheet.AddSong("C", "Third", 640);   // the next one, now taken

  const QStringList lines = Lines(sheet);
  EXPECT_TRUE(lines.contains("FILE \"Set.flac\" WAVE"));
  EXPECT_EQ(lines.filter("INDEX 01"), QStringList({"    INDEX 01 00:00:00", "    INDEX 01 00:00:01",
                                                   "    INDEX 01 00:00:02"}));
}

// A cue sheet has at most 99 tracks; a song after the 99th is still listed, as a remark.
TEST(CueSheetTest, SongsAfterTheNinetyNinthAreRemarks) {
  CueSheet sheet("Set", "Set.wav", 48000);
  for (int song = 1; song <= 101; ++song) {
    sheet.AddSong(QStringLiteral("Artist %1").arg(song), QStringLiteral("Song %1").arg(song),
                  static_cast<std::uint64_t>(song) * 48000 * 60);
  }

  const QStringList lines = Lines(sheet);
  EXPECT_EQ(lines.filter("TRACK").size(), 99);
  EXPECT_TRUE(lines.contains("  TRACK 99 AUDIO"));
  EXPECT_EQ(lines.filter("REM SONG"),
            QStringList({"REM SONG 100 100:00:00 \"Artist 100\" \"Song 100\"",
                         "REM SONG 101 101:00:00 \"Artist 101\" \"Song 101\""}));
}

}  // namespace
