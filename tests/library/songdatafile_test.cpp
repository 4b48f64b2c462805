/*
 * Tests the song data format and the folder of data files that stores it. FormatSongData turns a
 * SongRecord into CRLF-ended lines, and ParseSongData reads them back only as far as the content
 * goes. The tests pin the exact bytes of the nine fixed lines, the number forms and the cue lines,
 * and check that any break in one-line fields is removed. SongDataFile writes each record under a
 * name taken from its path. Until a song has saved its own file, lookup falls back to a shared
 * file named after the base name. A failed write leaves the old file whole and returns an error
 * text.
 */
#include "library/songdatafile.h"

#include "filesizelimit.h"
#include "libraryfixture.h"
#include "platform/localpath.h"

#include <gtest/gtest.h>

namespace {

// Sets every fixed field and leaves the cues and comment unset, so tests that change one field can
// compare against bytes already known.
SongRecord SosRecord() {
  SongRecord song;
  song.FilePath = "/music/ABBA - SOS.mp3";
  song.Title = "Sos";
  song.Artist = "Abba";
  song.Genre = "Pop";
  song.Year = 1975;
  song.BPM = 128.5f;
  song.Volume = -3000;
  song.PunchIn = 0.5;
  song.PunchOut = 181.25;
  return song;
}

// Starts from a default record, so any field whose line the content never reaches keeps its zero
// or empty default; the table below relies on this.
SongRecord Parsed(const QByteArray& content) {
  SongRecord song;
  ParseSongData(content, song);
  return song;
}

// The fixed lines are title, artist, album, genre, year, BPM, volume, punch in and punch out. A
// number starts with a minus sign or a space and ends with a space, and 0.5 is written as " .5 "
// with no leading zero. With no cues, the comment is the empty tenth line.
TEST(SongDataFormatTest, ASongWithoutCuesOrCommentIsTenLinesTheLastOneEmpty) {
  EXPECT_EQ(
      FormatSongData(SosRecord()),
      QByteArray("Sos\r\nAbba\r\n\r\nPop\r\n 1975 \r\n 128.5 \r\n-3000 \r\n .5 \r\n 181.25 \r\n"
                 "\r\n"));
}

TEST(SongDataFormatTest, NumbersAndCueLinesAreWrittenInTheirFixedForms) {
  SongRecord song;
  song.Year = -12;
  song.BPM = 120.1f;  // a float: written with 7 significant digits, not as 120.0999985
  song.PunchIn = -0.25;
  song.PunchOut = 1.0 / 3.0;
  song.CueTime[0] = 0.5;
  song.CueDesc[0] = "Intro";
  song.CueTime[1] = 62;  // no description: the line ends with the separator
  song.Comments = "one line";
  EXPECT_EQ(FormatSongData(song),
            QByteArray("\r\n\r\n\r\n\r\n-12 \r\n 120.1 \r\n 0 \r\n-.25 \r\n .333333333333333 \r\n"
                       "0.5\xFFIntro\r\n62\xFF\r\none line\r\n"));
}

// A line break inside the title becomes one space on write, and so does the CR LF pair in the cue
// description. Otherwise "lines" would be read as the artist and every later field would shift;
// the Volume check of -3000 shows the lines kept their places.
TEST(SongDataFormatTest, LineBreaksInOneLineFieldsCannotShiftTheLinesAfterThem) {
  SongRecord song = SosRecord();
  song.Title = "two\nlines";
  song.CueTime[0] = 3;
  song.CueDesc[0] = "cue\r\ntext";
  const SongRecord back = Parsed(FormatSongData(song));
  EXPECT_EQ(back.Title, "two lines");
  EXPECT_EQ(back.Artist, "Abba");
  EXPECT_EQ(back.CueDesc[0], "cue text");
  EXPECT_EQ(back.Volume, -3000);
}

// A missing line, a value that is not a number, and a value that does not fit its field each leave
// only that field at 0; parsing goes on. In "year not a number", BPM 128, volume -10, punch out 5
// and comment "c" are still read.
TEST(SongDataParseTest, ReadsAsFarAsTheContentGoes) {
  const struct {
    const char* name;
    QByteArray content;
    QString title;
    int16_t year;
    float bpm;
    int32_t volume;
    double punchOut;
    QString comments;
  } cases[] = {
      {"empty", "", "", 0, 0, 0, 0, ""},
      {"title only", "Song", "Song", 0, 0, 0, 0, ""},
      {"ends early", "Song\r\nA\r\nB\r\nG\r\n 2001 \r\n 99", "Song", 2001, 99, 0, 0, ""},
      {"year not a number", "S\r\n\r\n\r\n\r\nnineteen\r\n 128 \r\n-10 \r\n 0 \r\n 5 \r\nc\r\n",
       "S", 0, 128, -10, 5, "c"},
      {"year out of range", "S\r\n\r\n\r\n\r\n 99999 \r\n", "S", 0, 0, 0, 0, ""},
      {"LF only", "S\n\n\n\n 1999 \n 90 \n-5 \n 1 \n 2 \nnote\n", "S", 1999, 90, -5, 2, "note"},
      {"binary", QByteArray("\x00\x01\xFE\r\n\x00", 6), QString::fromLatin1("\x00\x01\xFE", 3), 0,
       0, 0, 0, ""},
      {"overlong line", QByteArray(100000, 'x') + "\r\n\r\n\r\n\r\n 7 ", QString(100000, 'x'), 7, 0,
       0, 0, ""},
      {"huge numbers", "\r\n\r\n\r\n\r\n 1e300 \r\n 1e300 \r\n 1e300 \r\n 1e300 \r\n 1e999 \r\n",
       "", 0, 0, 0, 0, ""},
      // The players take -6000 to 0: a volume beyond is read as the nearest they take.
      {"volume above full", "S\r\n\r\n\r\n\r\n\r\n\r\n 9000 \r\n", "S", 0, 0, 0, 0, ""},
      {"volume below silent", "S\r\n\r\n\r\n\r\n\r\n\r\n-7000 \r\n", "S", 0, 0, -6000, 0, ""},
  };
  // Lines ending in bare LF are accepted. Raw bytes, NUL included, become one title character
  // each. A 100000-byte line is kept whole. 99999 does not fit the int16_t year, and each 1e300 or
  // 1e999 overflows its field, so all of them read as 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case parses into its own fresh record, so no case's values can leak into the next.
    const SongRecord song = Parsed(c.content);
    EXPECT_EQ(song.Title, c.title);
    EXPECT_EQ(song.Year, c.year);
    EXPECT_EQ(song.BPM, c.bpm);
    EXPECT_EQ(song.Volume, c.volume);
    EXPECT_EQ(song.PunchOut, c.punchOut);
    EXPECT_EQ(song.Comments, c.comments);
  }
}

// After the nine fixed lines come twelve cue lines shaped "n, separator, cue n, separator, x".
// Only the ten cue slots are filled. Cues 11 and 12 are dropped rather than taken as the comment,
// and "the end" after them becomes the comment.
TEST(SongDataParseTest, CueLinesBeyondTheTenthAreIgnoredAndTheCommentFollowsThem) {
  QByteArray content = "T\r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n";
  // Counting 1 to 12 inclusive gives exactly two cue lines beyond the tenth slot.
  for (int cue = 1; cue <= 12; ++cue) {
    content += QByteArray::number(cue) +
               "\xFF"
               "cue " +
               QByteArray::number(cue) +
               "\xFF"
               "x\r\n";
  }
  content += "the end\r\n";
  const SongRecord song = Parsed(content);
  EXPECT_EQ(song.CueTime[9], 10);
  EXPECT_EQ(song.CueDesc[9], "cue 10");  // a second separator ends the description
  EXPECT_EQ(song.Comments, "the end");
}

// The accented letters in this content are single bytes, not UTF-8. The title, the cue description
// and the comment must still read as the accented text expected below.
TEST(SongDataParseTest, AFileFromWindowsKeepsItsAccents) {
  const SongRecord song = Parsed(
      "Caf\xE9\r\n\r\n\r\n\r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n 0 \r\n1\xFFpr\xEAt\r\nd\xE9j\xE0\r\n");
  EXPECT_EQ(song.Title, QStringLiteral("Café"));
  EXPECT_EQ(song.CueDesc[0], QStringLiteral("prêt"));
  EXPECT_EQ(song.Comments, QStringLiteral("déjà"));
}

// LibraryTest's dir is built before this class's members, so dataFiles can safely take its "Data"
// path at construction.
class SongDataFileTest : public LibraryTest {
protected:
  SongDataFile& files() { return dataFiles; }
  SongDataFile dataFiles{dir.filePath("Data")};
};

// The album holds a character outside Latin-1, and the middle cue has an empty description. The
// comment holds a line break, unlike the one-line form tested below.
TEST_F(SongDataFileTest, ThreeCuesAndATwoLineCommentSurviveAWriteAndARead) {
  SongRecord written = SosRecord();
  written.Album = QStringLiteral("Waterloo – Deluxe");
  written.CueTime = {12.5, 64, 120.125};
  written.CueDesc = {"Intro", "", "Drop"};
  written.Comments = "first line\nsecond line";
  // The save must succeed before the own name is looked up; otherwise Exists and Read below would
  // test nothing.
  ASSERT_TRUE(files().Write(written).saved);
  const QString name = OwnSongDataName(written.FilePath);
  EXPECT_TRUE(files().Exists(name));

  SongRecord read;
  ASSERT_TRUE(files().Read(name, read));
  EXPECT_EQ(read.Title, written.Title);
  EXPECT_EQ(read.Artist, written.Artist);
  EXPECT_EQ(read.Album, written.Album);
  EXPECT_EQ(read.Genre, written.Genre);
  EXPECT_EQ(read.Year, written.Year);
  EXPECT_EQ(read.BPM, written.BPM);
  EXPECT_EQ(read.Volume, written.Volume);
  EXPECT_EQ(read.PunchIn, written.PunchIn);
  EXPECT_EQ(read.PunchOut, written.PunchOut);
  EXPECT_EQ(read.CueTime, written.CueTime);
  EXPECT_EQ(read.CueDesc, written.CueDesc);
  EXPECT_EQ(read.Comments, written.Comments);
  // Only three cues were written, so every later slot up to kCuePoints must read back as zero time
  // and empty text.
  for (int slot = 3; slot < SongRecord::kCuePoints; ++slot) {
    EXPECT_EQ(read.CueTime[slot], 0);
    EXPECT_TRUE(read.CueDesc[slot].isEmpty());
  }
}

// With a one-line comment, the file on disk is exactly the nine fixed lines, one cue line and the
// comment line, the same bytes FormatSongData gives. No extra marker appears.
TEST_F(SongDataFileTest, AOneLineCommentGivesExactlyTheClassicFile) {
  SongRecord song = SosRecord();
  song.CueTime[0] = 1.5;
  song.CueDesc[0] = "Go";
  song.Comments = "great opener";
  ASSERT_TRUE(files().Write(song).saved);
  EXPECT_EQ(
      ReadFile(files().PathFor(OwnSongDataName(song.FilePath))),
      QByteArray("Sos\r\nAbba\r\n\r\nPop\r\n 1975 \r\n 128.5 \r\n-3000 \r\n .5 \r\n 181.25 \r\n"
                 "1.5\xFFGo\r\ngreat opener\r\n"));
  SongRecord read;
  files().Read(OwnSongDataName(song.FilePath), read);
  EXPECT_EQ(read.Comments, "great opener");
}

// The cases cover a lone break, a trailing break, a leading and doubled break, and none at all. A
// format that dropped a first or last break, or let the comment collapse to empty, would fail one
// of these.
TEST_F(SongDataFileTest, CommentsKeepEveryLineBreakTheyHold) {
  for (const QString& comment :
       {QString("\n"), QString("a\n"), QString("\na\n\nb"), QString("x")}) {
    SongRecord song = SosRecord();
    song.Comments = comment;
    ASSERT_TRUE(files().Write(song).saved);
    SongRecord read;
    files().Read(OwnSongDataName(song.FilePath), read);
    EXPECT_EQ(read.Comments, comment) << comment.toStdString();
  }
}

// The shared name is the lower-cased base name without its last extension ("Mix.MP3" gives "mix",
// "a.b.mp3" gives "a.b", "readme" gives ""). A dot in a folder name does not count. The own name
// is the shared name, a dot and 8 more characters, hence size + 9.
TEST(SongDataNameTest, OwnNamesTellEveryPathApartAndSharedNamesFollowTheBaseName) {
  // These two names differ in one byte that is not UTF-8, and both map to the same shared name
  // "caf?".
  const QString latin1 = FileNameFromBytes("/m/caf\xe9.mp3");
  const QString otherLatin1 = FileNameFromBytes("/m/caf\xe8.mp3");
  const struct {
    QString path;
    QString shared;
  } cases[] = {
      {"/music/one/Mix.MP3", "mix"},
      {"/music/two/mix.wav", "mix"},
      {"/music/one/mix.mp3", "mix"},  // differs from the first only in case
      {"/music.d/a.b.mp3", "a.b"},
      {"/music.d/readme", ""},
      {QString::fromUtf8("/m/\xf0\x9f\x8e\xb5 caf\xc3\xa9.mp3"),
       QString::fromUtf8("\xf0\x9f\x8e\xb5 caf\xc3\xa9")},
      {latin1, "caf?"},
      {otherLatin1, "caf?"},
  };
  QSet<QString> ownNames;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(SharedSongDataName(c.path), c.shared);
    const QString own = OwnSongDataName(c.path);
    EXPECT_TRUE(own.startsWith(c.shared + u'.'));
    EXPECT_EQ(own.size(), c.shared.size() + 9);
    EXPECT_EQ(own, OwnSongDataName(c.path));  // the same path always gives the same name
    ownNames.insert(own);
  }
  // The set is as large as the table only if no two paths gave the same own name. That covers
  // paths differing only in case and the two paths sharing "caf?".
  EXPECT_EQ(ownNames.size(), std::size(cases));
}

// Two songs of one base name in two folders, beside the file they shared before.
TEST_F(SongDataFileTest, EachSongSavesItsOwnFileAndReadsTheSharedOneUntilItHasOne) {
  // Both songs map to the shared name "mix", so they start on one shared file and part once each
  // saves.
  SongRecord first = SosRecord();
  first.FilePath = "/music/one/Mix.MP3";
  SongRecord second = SosRecord();
  second.FilePath = "/music/two/mix.mp3";
  const QString shared = SharedSongDataName(first.FilePath);
  // Before any file exists, StoredName finds neither an own nor a shared file and returns an empty
  // optional.
  EXPECT_FALSE(files().StoredName(first.FilePath));
  // The shared file is the shared name plus ".dat", inside the Data folder.
  WriteFile("Data/mix.dat", "Shared\r\n");

  const struct {
    SongRecord* saving;  // null: nothing saved in this step
    const char* firstReads;
    const char* secondReads;
  } steps[] = {
      {nullptr, "Shared", "Shared"},
      {&first, "First", "Shared"},
      {&second, "First", "Second"},
  };
  for (const auto& step : steps) {
    if (step.saving) {
      // The title is set just before the write, so each read shows which file StoredName picked.
      step.saving->Title = step.saving == &first ? "First" : "Second";
      ASSERT_TRUE(files().Write(*step.saving).saved);
    }
    SCOPED_TRACE(step.firstReads + std::string(" / ") + step.secondReads);
    // The folder is listed once per step. StoredName given this listing must agree with the lookup
    // that goes to the disk, so many songs can be resolved against one listing.
    const QSet<QString> listed = files().ListNames();
    for (const auto& [song, title] :
         {std::pair{&first, step.firstReads}, std::pair{&second, step.secondReads}}) {
      const std::optional<QString> name = files().StoredName(song->FilePath);
      ASSERT_TRUE(name);
      EXPECT_EQ(files().StoredName(song->FilePath, &listed), name);
      SongRecord read;
      ASSERT_TRUE(files().Read(*name, read));
      EXPECT_EQ(read.Title, title);
    }
  }
  // The shared file is left for the songs that have not saved yet.
  EXPECT_EQ(ReadFile(files().PathFor(shared)), QByteArray("Shared\r\n"));
}

// The size limit is the old file's size + 10 bytes, so the 4000-character comment cannot fit. The
// old bytes must survive, and only own.dat may remain, with no temporary file left behind.
TEST_F(SongDataFileTest, AFailedWriteLeavesTheOldFileWholeAndSaysSo) {
  const SongRecord old = SosRecord();
  ASSERT_TRUE(files().Write(old).saved);
  const QString own = OwnSongDataName(old.FilePath);
  const QByteArray before = ReadFile(files().PathFor(own));

  SongRecord bigger = SosRecord();
  bigger.Comments = QString(4000, 'c');
  FileSaveResult result;
  {
    // The limit applies only inside this block, so the reads after it are not capped.
    FileSizeLimit diskFull(before.size() + 10);
    result = files().Write(bigger);
  }
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.isEmpty());
  EXPECT_EQ(ReadFile(files().PathFor(own)), before);
  EXPECT_EQ(QDir(files().Folder()).entryList(QDir::Files), QStringList{own + ".dat"});
}

// A regular file stands where the folder should be, so Write cannot create the data file and must
// report an error rather than claim a save.
TEST_F(SongDataFileTest, AnUnusableFolderIsReportedAndAMissingFileReadsNothing) {
  WriteFile("blocked");  // a file where the folder should be
  SongDataFile blocked(dir.filePath("blocked"));
  const FileSaveResult result = blocked.Write(SosRecord());
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.isEmpty());

  SongRecord untouched;
  // Reading a name with no file returns false and leaves the record at its defaults.
  EXPECT_FALSE(files().Read("nothing here", untouched));
  EXPECT_TRUE(untouched.Title.isEmpty());
  EXPECT_FALSE(files().Exists("nothing here"));
}

}  // namespace
