/*
 * Tests the playlist file reader and the PLS writer on their own, then through SongLibrary over a
 * temporary folder. The format tests pin the exact bytes FormatPls writes. The parse table covers
 * PLS and M3U files as other programs write them, and checks which entries are kept, in what order
 * and how relative ones resolve. The library tests cover a save read back, the check that files
 * exist, unreadable playlists, a playlist larger than the song table, and a failed save.
 */
#include "library/playlistfile.h"

#include "libraryfixture.h"

#include <gtest/gtest.h>

namespace {

// PLS as written uses CRLF line ends and UTF-8 paths, numbers entries from 1, puts the count after
// them, and writes no titles or lengths.
TEST(PlaylistFileFormatTest, PlsHoldsOnlyThePathsAndTheirCount) {
  EXPECT_EQ(
      FormatPls({"/m/a.mp3", QStringLiteral("/m/é b.wav")}),
      QByteArray(
          "[playlist]\r\nFile1=/m/a.mp3\r\nFile2=/m/\xC3\xA9 b.wav\r\nNumberOfEntries=2\r\n"));
  EXPECT_EQ(FormatPls({}), QByteArray("[playlist]\r\nNumberOfEntries=0\r\n"));
  // Blanks at either end of a path, or quotes around it, survive the reader's trimming.
  const QStringList odd{"/m/trailing blank.mp3 ", "\"quoted.mp3\"", "/m/\"inner\" quotes.mp3"};
  // A path with a blank at either end, or with a quote at both ends, is wrapped in quotes. A quote
  // inside a path is left alone.
  EXPECT_EQ(FormatPls(odd),
            QByteArray("[playlist]\r\nFile1=\"/m/trailing blank.mp3 \"\r\n"
                       "File2=\"\"quoted.mp3\"\"\r\nFile3=/m/\"inner\" quotes.mp3\r\n"
                       "NumberOfEntries=3\r\n"));
  // The wrapped quotes come off again, but "quoted.mp3" then lacks a leading slash, so it is
  // relative and resolves against the playlist's folder /p.
  EXPECT_EQ(
      ParsePlaylistFile(FormatPls(odd), "/p/list.pls"),
      QStringList({"/m/trailing blank.mp3 ", "/p/\"quoted.mp3\"", "/m/\"inner\" quotes.mp3"}));
}

// A file reads as PLS by a [playlist] header in any case, or by a .pls name in any case. Entries
// follow their numbers, compared as numbers (File10 after File2), not their order in the file.
// Empty entries are dropped, and relative ones resolve with .. folded. M3U skips blank lines and
// lines starting with #, even when indented. A byte-order mark is dropped, and text that isn't
// UTF-8 (\xE9) still reads as é. Only file URLs with no host or localhost are kept,
// percent-decoded. Other schemes and hosts are dropped, while a colon inside a name is a relative
// path.
TEST(PlaylistFileParseTest, EntriesAreReadByTheFileFormat) {
  const struct {
    const char* name;
    QByteArray content;
    const char* playlistPath;
    QStringList paths;
  } cases[] = {
      {"pls with titles and lengths",
       "[playlist]\r\nFile1=/m/one, two.mp3\r\nTitle1=My profile song\r\nLength1=200\r\n"
       "File2=/m/b.mp3\r\nNumberOfEntries=2\r\nVersion=2\r\n",
       "/p/list.pls",
       {"/m/one, two.mp3", "/m/b.mp3"}},
      {"pls entries by number",
       "[Playlist]\nfile2=/m/2.mp3\nFILE1=/m/1.mp3\nFile10=/m/10.mp3\n",
       "/p/x.txt",
       {"/m/1.mp3", "/m/2.mp3", "/m/10.mp3"}},
      {"pls without header, by name", "File1=/m/a.mp3\n", "/p/LIST.PLS", {"/m/a.mp3"}},
      {"pls with relative and empty entries",
       "[playlist]\nFile1=sub/a.mp3\nFile2=\nFile3=../b.mp3\n",
       "/p/q/list.pls",
       {"/p/q/sub/a.mp3", "/p/b.mp3"}},
      {"m3u",
       "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/music/a.mp3\r\n\r\n   \r\nrel/b.ogg\r\n",
       "/p/list.m3u",
       {"/music/a.mp3", "/p/rel/b.ogg"}},
      {"m3u8 with a byte-order mark",
       "\xEF\xBB\xBF/m/caf\xC3\xA9.mp3\n",
       "/p/list.m3u8",
       {QStringLiteral("/m/café.mp3")}},
      {"m3u from Windows", "/m/caf\xE9.mp3\r\n", "/p/list.m3u", {QStringLiteral("/m/café.mp3")}},
      {"urls",
       "file:///m/with%20space.mp3\nfile://localhost/m/b.mp3\nhttp://radio/stream\n"
       "https://x/y.mp3\nsmb://server/share/z.mp3\nfile://otherhost/c.mp3\nLive: 1999.mp3\n"
       ":/skin/console.svg\n",
       "/p/list.m3u",
       {"/m/with space.mp3", "/m/b.mp3", "/p/Live: 1999.mp3", "/p/:/skin/console.svg"}},
      {"pls from other programs: blanks and quotes around the paths",
       "[playlist]\r\nFile1= /m/a.mp3\r\n  File2 =\t\"/m/b c.mp3\"  \r\nFile3=\"rel/d.ogg\"\r\n",
       "/p/list.pls",
       {"/m/a.mp3", "/m/b c.mp3", "/p/rel/d.ogg"}},
      {"m3u from other programs: indented comments, blanks and quotes",
       "#EXTM3U\n  #EXTINF:123,Artist - Title\n\t/m/a.mp3  \n \"/m/b c.mp3\"\n\t# a "
       "note\n\"rel/d.ogg\"\n",
       "/p/list.m3u",
       {"/m/a.mp3", "/m/b c.mp3", "/p/rel/d.ogg"}},
      {"no entries", "#EXTM3U\n# nothing\n", "/p/list.m3u", {}},
      {"empty", "", "/p/list.pls", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParsePlaylistFile(c.content, c.playlistPath), c.paths) << c.name;
  }
}

using PlaylistFileTest = LibraryTest;

// The three adds take song indices 1 to 3. Clearing the playlist leaves the table as it is, so the
// read-back adds songs 4 to 6 in file order, and the row keys show that.
TEST_F(PlaylistFileTest, ASavedPlaylistReadsBackInTheSameOrder) {
  library.AddToPlayList("/m/c.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/a, b.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/b.wav", kNoDeckLoad, ColumnFit::Later);
  const QString pls = dir.filePath("set.pls");
  ASSERT_TRUE(library.SavePlaylistFile(pls).saved);

  library.Playlist().Clear();
  EXPECT_EQ(library.ReadPlaylistFile(pls, false), 3);
  EXPECT_EQ(RowKeys(), QStringList({":4", ":5", ":6"}));
  EXPECT_EQ(Song(5).FilePath, "/m/a, b.mp3");
  EXPECT_EQ(display.fits, 0);  // the caller fits once after all its files
}

// With the check on, only an entry naming an existing file is added: gone.mp3 is missing and
// folder.mp3 is a folder. The count returned is the number of songs added, which is 3 without the
// check.
TEST_F(PlaylistFileTest, VerifyFilesSkipsEntriesThatNameNoFile) {
  const QString existing = WriteFile("m/there.mp3");
  WriteFile("m/folder.mp3/inside");
  const QString m3u = WriteFile("list.m3u", "m/there.mp3\nm/gone.mp3\nm/folder.mp3\n");
  EXPECT_EQ(library.ReadPlaylistFile(m3u, true), 1);
  EXPECT_EQ(Song(1).FilePath, existing);
  EXPECT_EQ(library.ReadPlaylistFile(m3u, false), 3);
}

// -1 marks a playlist that can't be read, whether it is missing or a folder, as distinct from one
// with no entries (0).
TEST_F(PlaylistFileTest, AnUnreadableFileAddsNothing) {
  EXPECT_EQ(library.ReadPlaylistFile(dir.filePath("missing.pls"), false), -1);
  EXPECT_EQ(library.ReadPlaylistFile(dir.path(), false), -1);
  EXPECT_EQ(songs.SongCount(), 0);
}

// Reading stops when the song table is full, and the count is kCapacity. Line i becomes song i +
// 1, so the last song holds line kCapacity - 1, which the test takes to be 8191.
TEST_F(PlaylistFileTest, AMillionLinesFillTheTableAndStop) {
  QByteArray lines;
  // About 12 bytes a line: "/m/", up to six digits, ".ogg" and a newline.
  lines.reserve(1'000'000 * 12);
  for (int i = 0; i < 1'000'000; ++i) {
    lines += "/m/" + QByteArray::number(i) + ".ogg\n";
  }
  const QString m3u = WriteFile("huge.m3u", lines);
  EXPECT_EQ(library.ReadPlaylistFile(m3u, false), SongTable::kCapacity);
  EXPECT_EQ(Song(SongTable::kCapacity).FilePath, "/m/8191.ogg");
}

// A folder that doesn't exist makes the save fail, and it comes back with a message to show.
TEST_F(PlaylistFileTest, SavingReportsAFailure) {
  library.AddToPlayList("/m/a.mp3", kNoDeckLoad, ColumnFit::Later);
  const FileSaveResult failed = library.SavePlaylistFile(dir.filePath("no/such/folder/x.pls"));
  EXPECT_FALSE(failed.saved);
  EXPECT_FALSE(failed.error.isEmpty());
}

}  // namespace
