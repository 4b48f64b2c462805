/*
 * Tests how SongLibrary puts songs on its playlist and keeps the default playlist file. Each add
 * creates a new SongTable record and gets its names from a data file or else from the file name.
 * It then appends a playlist row and may ask the fixture's loader to put the song on a deck, while
 * the display counts column fits. Refusals reach listeners through signals: a full table, names
 * with line breaks, and default playlist lines that are unreadable or kept over. Saves must leave
 * the old file whole on failure and go through a temporary file. The last tests cover command line
 * switches and relative names.
 */
#include "library/songlibrary.h"
#include "library/commandline.h"

#include "filesizelimit.h"
#include "libraryfixture.h"
#include "platform/localpath.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using AddingSongsTest = LibraryTest;

// The file name "ABBA - SOS" is split at the dash into artist and title, each with only its first
// letter in capitals. The path and the folder keep their case. A song without a data file gets
// volume -3000 and the new-song picture.
TEST_F(AddingSongsTest, AnMp3WithoutDataTakesItsNamesFromTheFileNameAndKeepsItsPath) {
  const QString path = dir.filePath("MUSIC/ABBA - SOS.MP3");
  EXPECT_EQ(library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later), 1);
  const SongRecord& sos = Song(1);
  EXPECT_EQ(sos.FilePath, path);  // a lower-cased path would name another file
  EXPECT_EQ(sos.Folder, dir.filePath("MUSIC") + "/");
  EXPECT_EQ(sos.Title, "Sos");
  EXPECT_EQ(sos.Artist, "Abba");
  EXPECT_TRUE(sos.Album.isEmpty());
  EXPECT_EQ(sos.Volume, -3000);
  const PlaylistModel::Row& row = library.Playlist().RowAt(0);
  EXPECT_EQ(row.picture, PlaylistModel::NewSongPicture);
  // The columns are title, artist, two empty ones, and the BPM with two decimals.
  EXPECT_EQ(row.texts, (std::array<QString, 5>{"Sos", "Abba", "", "", "0.00"}));
}

// The name is split at dashes and each part is trimmed. One part is the title; two are artist and
// title; a third is the album, and parts after the third are dropped. Only the last extension is
// removed, so "no.dot.in" keeps its dots.
TEST_F(AddingSongsTest, NamesComeFromTheFirstThreePartsOfTheFileName) {
  const struct {
    const char* file;
    const char* artist;
    const char* title;
    const char* album;
  } cases[] = {
      {"/m/sos.mp3", "", "Sos", ""},
      {"/m/artist - title - album.mp3", "Artist", "Title", "Album"},
      {"/m/a - b - c - d - e.mp3", "A", "B", "C"},
      {"/m/ - lonely.mp3", "", "Lonely", ""},
      {"/m/dj  -  x.mp3", "Dj", "X", ""},  // extra spaces are trimmed from every part
      {"/m/no.dot.in - name.MP3", "No.dot.in", "Name", ""},
  };
  for (const auto& c : cases) {
    // AddToPlayList returns the new record's index in the table, which Song() looks up.
    const int index = library.AddToPlayList(c.file, kNoDeckLoad, ColumnFit::Later);
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Song(index).Artist, c.artist);
    EXPECT_EQ(Song(index).Title, c.title);
    EXPECT_EQ(Song(index).Album, c.album);
    EXPECT_EQ(Song(index).Volume, -3000);
  }
}

// The six listed extensions get names, volume -3000 and the new-song picture in any case. Other
// files still get a row, found here at RowCount - 1, but with no names, volume 0 and no picture.
TEST_F(AddingSongsTest, EveryPlayableKindGetsNamesAndOtherFilesNone) {
  const struct {
    const char* file;
    const char* title;
    int volume;
    int picture;
  } cases[] = {
      {"/music/dj - Live Set.wav", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.aiff", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.OGG", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.flac", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.m4a", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.mp3", "Live Set", -3000, PlaylistModel::NewSongPicture},
      {"/music/dj - Live Set.txt", "", 0, PlaylistModel::NoPicture},
      {"/music/dj - Live Set.mp3.part", "", 0, PlaylistModel::NoPicture},
      {"/music/trackmp3", "", 0, PlaylistModel::NoPicture},  // no extension at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int index = library.AddToPlayList(c.file, kNoDeckLoad, ColumnFit::Later);
    const PlaylistModel::Row& row = library.Playlist().RowAt(library.Playlist().RowCount() - 1);
    EXPECT_EQ(Song(index).Title, c.title);
    // An artist "Dj" is expected only for the kinds that also get a title.
    EXPECT_EQ(Song(index).Artist, *c.title ? "Dj" : "");
    EXPECT_EQ(Song(index).Volume, c.volume);
    EXPECT_EQ(row.picture, c.picture);
    EXPECT_EQ(row.texts[PlaylistModel::ColBPM], "0.00");
  }
  // The folder is the real parent folder, whatever the extension's length.
  const int mpeg = library.AddToPlayList("/music/video.mpeg", kNoDeckLoad, ColumnFit::Later);
  const int ra = library.AddToPlayList("/music/talk.ra", kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(Song(mpeg).Folder, "/music/");
  EXPECT_EQ(Song(ra).Folder, "/music/");
  // A bare name with no folder part gets an empty Folder rather than a made-up one.
  EXPECT_EQ(Song(library.AddToPlayList("song.mp3", kNoDeckLoad, ColumnFit::Later)).Folder, "");
}

// Writing the edited record makes the next add of the same path read its data and show the saved
// picture. The row shows the stored genre "deep HOUSE" as "Deep House", and 124 as "124.00".
TEST_F(AddingSongsTest, ASavedMp3ComesBackWithItsDataFileAndTheSavedIcon) {
  const QString path = dir.filePath("one/Mix.mp3");
  library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later);
  SongRecord edited = Song(1);
  edited.Title = "Saved Title";
  edited.BPM = 124;
  edited.Genre = "deep HOUSE";
  ASSERT_TRUE(library.DataFiles().Write(edited).saved);

  const int again = library.AddToPlayList(path, kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(Song(again).Title, "Saved Title");
  EXPECT_EQ(Song(again).BPM, 124.0f);
  EXPECT_EQ(Song(again).FilePath, path);
  EXPECT_EQ(library.Playlist().RowAt(1).picture, PlaylistModel::SavedSongPicture);
  EXPECT_EQ(library.Playlist().RowAt(1).texts[PlaylistModel::ColGenre], "Deep House");
  EXPECT_EQ(library.Playlist().RowAt(1).texts[PlaylistModel::ColBPM], "124.00");

  // Another folder, one base name: the saved data is the other song's, not this one's.
  const int other =
      library.AddToPlayList(dir.filePath("two/MIX.MP3"), kNoDeckLoad, ColumnFit::Later);
  // "two/MIX.MP3" has the same shared name, but only an own file exists for "one/Mix.mp3", so this
  // song falls back to its file name.
  EXPECT_EQ(Song(other).Title, "Mix");
  EXPECT_EQ(library.Playlist().RowAt(2).picture, PlaylistModel::NewSongPicture);
  EXPECT_EQ(Song(other).Folder, dir.filePath("two") + "/");
}

// The Data folder holds a file for the empty base name, a folder ending in ".dat", and an
// upper-case ".DAT". Each file is added singly and then again as a batch. Batch row row + 5 must
// match single row row in both picture and texts.
TEST_F(AddingSongsTest, SongsAddedInABatchFindTheirDataFilesAsSingleAddsDo) {
  WriteFile("Data/kept.dat", "Kept\r\n");
  WriteFile("Data/.dat", "Nameless\r\n");       // the data file of an empty base name
  QDir(dir.path()).mkpath("Data/folder.dat");   // a folder is no data file
  WriteFile("Data/upper.DAT", "Not mine\r\n");  // a name Read would not find
  const QStringList files{WriteFile("a/kept.mp3"), WriteFile("b/.mp3"), WriteFile("c/folder.mp3"),
                          WriteFile("d/other.mp3"), WriteFile("e/upper.mp3")};
  for (const QString& file : files) {
    library.AddToPlayList(file, kNoDeckLoad, ColumnFit::Later);
  }
  // The batch starts at row 5, after the five single adds.
  library.AddFileList(files, kNoDeckLoad);
  for (int row = 0; row < files.size(); ++row) {
    SCOPED_TRACE(files[row].toStdString());
    EXPECT_EQ(library.Playlist().RowAt(row + files.size()).picture,
              library.Playlist().RowAt(row).picture);
    EXPECT_EQ(library.Playlist().RowAt(row + files.size()).texts,
              library.Playlist().RowAt(row).texts);
  }
  EXPECT_EQ(library.Playlist().RowAt(0).texts[0], "Kept");
  EXPECT_EQ(library.Playlist().RowAt(1).texts[0], "Nameless");
  // The folder "folder.dat" is not taken for a data file, so row 2 stays a new song.
  EXPECT_EQ(library.Playlist().RowAt(2).picture, PlaylistModel::NewSongPicture);
  EXPECT_EQ(library.Playlist().RowAt(4).picture, PlaylistModel::NewSongPicture);
  EXPECT_EQ(library.Playlist().RowAt(4).texts[0], "Upper");
}

// Row keys are ":" plus the record index. Adding one path twice makes two records. Clear removes
// rows but not records, so the next add is record 3.
TEST_F(AddingSongsTest, EveryAddMakesANewRecordAndClearingKeepsTheNumbering) {
  library.AddToPlayList("/m/a.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/a.mp3", kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(RowKeys(), QStringList({":1", ":2"}));
  library.Playlist().Clear();
  library.AddToPlayList("/m/b.mp3", kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(RowKeys(), QStringList({":3"}));
  EXPECT_EQ(songs.SongCount(), 3);
  EXPECT_EQ(Song(1).FilePath, "/m/a.mp3");  // records outlive their rows
}

// Create fills the table to kCapacity. Both adds then return 0, make no row and load nothing, even
// though the first asked for deck 0. songTableFull fires only for the first refusal.
TEST_F(AddingSongsTest, AFullTableRefusesTheAddAndSaysSoOncePerRun) {
  QStringList told;
  QObject::connect(&library, &SongLibrary::songTableFull,
                   [&told](const QString& file) { told.append(file); });
  for (int i = 0; i < SongTable::kCapacity; ++i) {
    songs.Create();
  }
  EXPECT_EQ(library.AddToPlayList("/m/late.mp3", 0, ColumnFit::Now), 0);
  EXPECT_EQ(library.AddToPlayList("/m/later.mp3", kNoDeckLoad, ColumnFit::Now), 0);
  EXPECT_EQ(library.Playlist().RowCount(), 0);
  EXPECT_EQ(told, QStringList{"/m/late.mp3"});
  EXPECT_TRUE(loader.loads.empty());
  EXPECT_TRUE(library.Playlist().SelectedKey().isEmpty());
}

// A deck number selects the new row and asks the loader for SongAndFile on that deck.
// ColumnFit::Later leaves the fit count at 0, and Now fits once.
TEST_F(AddingSongsTest, LoadSelectsTheNewRowAndPutsTheSongOnTheDeck) {
  library.AddToPlayList("/m/first.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/second.mp3", 1, ColumnFit::Later);
  EXPECT_EQ(library.Playlist().SelectedKey(), ":2");
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].key, ":2");
  EXPECT_EQ(loader.loads[0].deck, 1);
  EXPECT_EQ(loader.loads[0].load, DeckLoad::SongAndFile);
  EXPECT_EQ(display.fits, 0);
  library.AddToPlayList("/m/third.mp3", kNoDeckLoad, ColumnFit::Now);
  EXPECT_EQ(display.fits, 1);
}

// Of five files sent to deck 0, only the first is loaded. The columns are fitted once for the
// whole list, not once per file.
TEST_F(AddingSongsTest, AFileListLoadsOnlyItsFirstFileAndFitsTheColumnsOnce) {
  const QStringList files{WriteFile("m/1.mp3"), WriteFile("m/2.mp3"), WriteFile("m/3.mp3"),
                          WriteFile("m/4.wav"), WriteFile("m/5.mp3")};
  library.AddFileList(files, 0);
  EXPECT_EQ(library.Playlist().RowCount(), 5);
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].key, ":1");
  EXPECT_EQ(loader.loads[0].deck, 0);
  EXPECT_EQ(display.fits, 1);

  library.AddFileList({WriteFile("m/6.mp3")}, kNoDeckLoad);
  // A second list with kNoDeckLoad adds its row but asks for no further load.
  EXPECT_EQ(loader.loads.size(), 1u);
}

// A folder, a FIFO, a device and a missing path are all skipped. The only regular file becomes
// record 1 and is loaded even though it is last in the list.
TEST_F(AddingSongsTest, AFileListAddsOnlyRegularFiles) {
  const QString fifo = dir.filePath("m/pipe.mp3");
  const QString song = WriteFile("m/song.mp3");
  // A named pipe would block a reader with no writer, so the add must reject it by its type.
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QDir(dir.path()).mkpath("m/folder.mp3");
  const QStringList dropped{dir.filePath("m/folder.mp3"), fifo, "/dev/null",
                            dir.filePath("m/missing.mp3"), song};
  library.AddFileList(dropped, 1);
  ASSERT_EQ(library.Playlist().RowCount(), 1);
  EXPECT_EQ(Song(1).FilePath, song);
  // The first file that was added is the one loaded.
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].key, ":1");
}

// No line of kvldpl.dat can hold a name with a line break: it is refused where it enters, with one
// notice per add that lists every name it refused, and the names around it are added.
TEST_F(AddingSongsTest, ANameWithALineBreakIsRefusedWithOneNoticePerAdd) {
  std::vector<QStringList> told;
  QObject::connect(&library, &SongLibrary::lineBreakNamesRefused,
                   [&told](const QStringList& names) { told.push_back(names); });
  const QString lf = WriteFile("m/two\nlines.mp3");
  const QString cr = WriteFile("m/three\rlines.mp3");
  const QString before = WriteFile("m/before.mp3");
  const QString after = WriteFile("m/after.mp3");
  const struct {
    const char* name;
    std::function<void()> add;
    QStringList refused;
    QStringList added;
    // Defaults to 0, so cases that give no fifth value expect no deck load.
    std::size_t loads = 0;
  } cases[] = {
      {"one add", [&] { EXPECT_EQ(library.AddToPlayList(lf, 0, ColumnFit::Now), 0); }, {lf}, {}},
      {"the command line", [&] { library.HandleCommandLine("/b " + cr); }, {cr}, {}},
      {"a drop: skipped, not stopped, the first added loaded",
       [&] {
         // The refused names come first and third; the added names around them must still be added
         // in order, and only "before" is loaded.
         library.AddFileList({lf, before, cr, after}, 1);
       },
       {lf, cr},
       {before, after},
       1},
      {"a playlist file",
       [&] {
         // The name's raw bytes, CR included, form one line of the .m3u. Because the CR is not
         // taken as a line end, the whole name is refused. "/m/x.mp3" is added although no such
         // file exists.
         library.ReadPlaylistFile(WriteFile("list.m3u", FileNameBytes(cr) + "\n/m/x.mp3\n"), false);
       },
       {cr},
       {"/m/x.mp3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    told.clear();
    library.Playlist().Clear();
    loader.loads.clear();
    c.add();
    // Each case clears the rows, loads and notices first, so exactly one notice per case proves
    // one notice per add.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], c.refused);
    QStringList added;
    for (int row = 0; row < library.Playlist().RowCount(); ++row) {
      added.append(Song(library.Playlist().RowAt(row).songIndex).FilePath);
    }
    EXPECT_EQ(added, c.added);
    ASSERT_EQ(loader.loads.size(), c.loads);
    if (c.loads) {
      EXPECT_EQ(loader.loads[0].key, library.Playlist().KeyAt(0));
    }
  }
  // A refused name makes no song record.
  EXPECT_EQ(songs.SongCount(), 3);

  // Many adds under one notice tell once, when the outermost ends.
  told.clear();
  {
    // While a notice object lives, refusals are collected rather than told. Its end sends one
    // notice listing them in order, here lf then cr.
    const SongLibrary::OneRefusalNotice notice(library);
    library.AddToPlayList(lf, kNoDeckLoad, ColumnFit::Later);
    library.AddFileList({cr}, kNoDeckLoad);
    EXPECT_TRUE(told.empty());
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], QStringList({lf, cr}));
}

using DefaultPlaylistTest = LibraryTest;

// Record 2 is moved to the top and the fourth row is removed, while record 2 gets a saved title.
// The file holds three lines in row order, with the path in UTF-8 and ending in CRLF. A new table
// and library stand for the next run: records are numbered by line, so the edited song becomes
// record 1.
TEST_F(DefaultPlaylistTest, TheRowsComeBackInTheirOrderWithTheirSavedData) {
  const QString kvldpl = dir.filePath("kvldpl.dat");
  library.AddToPlayList("/music/b - second.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList(QStringLiteral("/music/Café/a - first.MP3"), kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/music/gone.wav", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/music/a - first.mp3", kNoDeckLoad, ColumnFit::Later);
  library.Playlist().MoveRow(1, 0);
  library.Playlist().RemoveRowAt(3);  // removed rows are not saved, though their songs exist
  SongRecord edited = Song(2);
  edited.Title = "Edited";
  ASSERT_TRUE(library.DataFiles().Write(edited).saved);
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  EXPECT_EQ(ReadFile(kvldpl),
            QByteArray("/music/Caf\xC3\xA9/a - first.MP3\r\n/music/b - second.mp3\r\n"
                       "/music/gone.wav\r\n"));

  SongTable nextRun;
  SongLibrary next(nextRun, dir.filePath("Data"));
  RecordingDisplay nextDisplay;
  next.SetDisplay(&nextDisplay);
  next.LoadDefaultPlaylist(kvldpl);
  ASSERT_EQ(next.Playlist().RowCount(), 3);
  EXPECT_EQ(nextRun.Find(1)->Title, "Edited");
  EXPECT_EQ(next.Playlist().RowAt(0).picture, PlaylistModel::SavedSongPicture);
  EXPECT_EQ(nextRun.Find(2)->Title, "Second");
  EXPECT_EQ(nextRun.Find(3)->FilePath, "/music/gone.wav");  // paths are not tested on loading
  EXPECT_EQ(nextDisplay.fits, 1);
  EXPECT_TRUE(next.Playlist().SelectedKey().isEmpty());
}

// CRLF and bare LF both end a line, and a last line with no line end still counts. The empty line
// becomes record 2 with empty path and title. After Clear, the save writes a file with no bytes,
// which loads as no rows.
TEST_F(DefaultPlaylistTest, EveryLineIsASongAndAnEmptyPlaylistAnEmptyFile) {
  const QString kvldpl = WriteFile("kvldpl.dat", "/m/a.mp3\r\n\r\n/m/a.mp3\ncaf\xE9.wav");
  library.LoadDefaultPlaylist(kvldpl);
  ASSERT_EQ(songs.SongCount(), 4);
  EXPECT_EQ(Song(2).FilePath, "");
  EXPECT_EQ(Song(2).Title, "");
  EXPECT_EQ(Song(3).FilePath, "/m/a.mp3");
  EXPECT_EQ(FileNameBytes(Song(4).FilePath), "caf\xE9.wav");  // the line's bytes, whatever they are

  library.Playlist().Clear();
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray());
  library.LoadDefaultPlaylist(kvldpl);
  EXPECT_EQ(library.Playlist().RowCount(), 0);
}

// Names that are not UTF-8 keep their bytes through kvldpl.dat and a saved playlist file.
TEST_F(DefaultPlaylistTest, NamesThatAreNotUtf8KeepTheirBytesInPlaylistFiles) {
  // The file is created through open with raw bytes, so its name is exactly these bytes rather
  // than an encoding of text.
  const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9.mp3";
  ::close(::open(latin1.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  // The first path names a real file, the second names no file and is not UTF-8, and the third is
  // valid UTF-8.
  const QByteArray paths[] = {latin1, "/m/\xff\xfe odd.wav", "/m/caf\xc3\xa9.mp3"};
  for (const QByteArray& path : paths) {
    library.AddToPlayList(FileNameFromBytes(path), kNoDeckLoad, ColumnFit::Later);
  }
  const QString kvldpl = dir.filePath("kvldpl.dat");
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  // The default playlist keeps all three paths byte for byte, each ended with CRLF.
  EXPECT_EQ(ReadFile(kvldpl), paths[0] + "\r\n" + paths[1] + "\r\n" + paths[2] + "\r\n");
  const QString pls = dir.filePath("saved.pls");
  ASSERT_TRUE(library.SavePlaylistFile(pls).saved);
  EXPECT_TRUE(ReadFile(pls).contains("File1=" + latin1 + "\r\n"));

  SongTable nextRun;
  SongLibrary next(nextRun, dir.filePath("Data"));
  next.LoadDefaultPlaylist(kvldpl);
  // A playlist file's entry keeps its bytes when they name a file, or else reads as Windows text.
  EXPECT_EQ(next.ReadPlaylistFile(pls, false), 3);
  const QString fromPls[] = {FileNameFromBytes(latin1), QStringLiteral("/m/ÿþ odd.wav"),
                             QStringLiteral("/m/café.mp3")};
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(FileNameBytes(nextRun.Find(row + 1)->FilePath), paths[row]);
    EXPECT_EQ(nextRun.Find(row + 4)->FilePath, fromPls[row]);
  }
  ::unlink(latin1.constData());
}

// Loading a missing file makes no records but still fits the columns once.
TEST_F(DefaultPlaylistTest, AMissingFileOnlyFitsTheColumns) {
  library.LoadDefaultPlaylist(dir.filePath("none.dat"));
  EXPECT_EQ(songs.SongCount(), 0);
  EXPECT_EQ(display.fits, 1);
}

// Fifty rows cannot fit the 100-byte limit, so the save fails. The old single line must stay, and
// no temporary file may remain beside it.
TEST_F(DefaultPlaylistTest, AFailedSaveLeavesTheOldPlaylistWhole) {
  const QString kvldpl = WriteFile("kvldpl.dat", "/m/old.mp3\r\n");
  for (int i = 0; i < 50; ++i) {
    library.AddToPlayList(QString("/m/new %1.mp3").arg(i), kNoDeckLoad, ColumnFit::Later);
  }
  FileSaveResult result;
  {
    FileSizeLimit diskFull(100);
    result = library.SaveDefaultPlaylist(kvldpl);
  }
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray("/m/old.mp3\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kvldpl.dat"});
}

// The first kCapacity lines fill the table. The four lines beyond include an empty one made by
// "\n\r\n" and a last one with no line end. They are kept, not refused, so songTableFull never
// fires.
TEST_F(DefaultPlaylistTest, LinesBeyondTheTableAreKeptAndWrittenBackAfterTheRows) {
  QByteArray lines;
  for (int i = 0; i < SongTable::kCapacity; ++i) {
    lines += "/m/" + QByteArray::number(i) + ".wav\r\n";
  }
  // The lines beyond keep their bytes exactly, whatever their line ends and code page.
  const QByteArray beyond = "/m/late one.mp3\n\r\n/m/caf\xE9.wav\r\n/m/last.ogg";
  const QString kvldpl = WriteFile("kvldpl.dat", lines + beyond);
  int keptLines = -1;
  int told = 0;
  QObject::connect(&library, &SongLibrary::defaultPlaylistLinesKept,
                   [&keptLines](int count) { keptLines = count; });
  QObject::connect(&library, &SongLibrary::songTableFull, [&told] { ++told; });
  library.LoadDefaultPlaylist(kvldpl);
  EXPECT_EQ(library.Playlist().RowCount(), SongTable::kCapacity);
  EXPECT_EQ(keptLines, 4);
  EXPECT_EQ(told, 0);  // nothing was refused: the lines wait in the file

  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  // The rows are written first and the kept bytes follow verbatim. They gain one CRLF only because
  // the last kept line had none.
  EXPECT_EQ(ReadFile(kvldpl), lines + beyond + "\r\n");
  library.Playlist().RemoveRowAt(0);
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  // Removing row 0 drops "/m/0.wav\r\n", the text up to the first '\n'. The kept lines still
  // follow the remaining rows.
  EXPECT_EQ(ReadFile(kvldpl), lines.mid(lines.indexOf('\n') + 1) + beyond + "\r\n");
}

// An unreadable default playlist is renamed to ".bak" and the error is reported. Later saves then
// write a fresh file, because nothing the user had remains at that path to be overwritten.
TEST_F(DefaultPlaylistTest, AFileThatCannotBeReadWholeIsSetAsideAndNeverReplaced) {
  struct Told {
    QString path, error, keptAs;
  };
  std::vector<Told> told;
  QObject::connect(&library, &SongLibrary::defaultPlaylistUnreadable,
                   [&told](const QString& path, const QString& error, const QString& keptAs) {
                     told.push_back({path, error, keptAs});
                   });
  const QString kvldpl = dir.filePath("kvldpl.dat");

  // A folder where the file should be: it moves aside, and the playlist is saved afresh.
  QDir(dir.path()).mkpath("kvldpl.dat/inside");
  library.LoadDefaultPlaylist(kvldpl);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].keptAs, kvldpl + ".bak");
  EXPECT_FALSE(told[0].error.isEmpty());
  EXPECT_TRUE(QFileInfo(kvldpl + ".bak/inside").isDir());
  library.AddToPlayList("/m/new.mp3", kNoDeckLoad, ColumnFit::Later);
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray("/m/new.mp3\r\n"));

  // A FIFO (which would block the start) and a file too large to be a playlist: a second one
  // set aside takes the next free name.
  ASSERT_TRUE(QFile::remove(kvldpl));
  ASSERT_EQ(mkfifo(QFile::encodeName(kvldpl).constData(), 0600), 0);
  SongTable otherSongs;
  // A separate library loads the file as a new run would, and takes the next free name ".bak2"
  // because ".bak" is taken.
  SongLibrary other(otherSongs, dir.filePath("Data"));
  QObject::connect(&other, &SongLibrary::defaultPlaylistUnreadable,
                   [&told](const QString& path, const QString& error, const QString& keptAs) {
                     told.push_back({path, error, keptAs});
                   });
  other.LoadDefaultPlaylist(kvldpl);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].keptAs, kvldpl + ".bak2");
  EXPECT_EQ(otherSongs.SongCount(), 0);

  QFile huge(kvldpl);
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // 65 << 20 is 68157440 bytes. The file reads as too large, is moved to ".bak3" with its size
  // intact, and no records are made.
  ASSERT_TRUE(huge.resize(65 << 20));  // sparse: 65 MB of zero bytes
  huge.close();
  SongTable hugeSongs;
  SongLibrary hugeRun(hugeSongs, dir.filePath("Data"));
  hugeRun.LoadDefaultPlaylist(kvldpl);
  EXPECT_EQ(hugeSongs.SongCount(), 0);
  EXPECT_EQ(QFileInfo(kvldpl + ".bak3").size(), qint64(65) << 20);
}

// The path holds a FIFO, and ".bak" plus ".bak2" to ".bak100" are taken. The empty keptAs shows
// the file was not set aside. The save must then fail and leave the FIFO and ".bak" as they were.
TEST_F(DefaultPlaylistTest, AnUnreadableFileThatCannotBeSetAsideIsNeverReplaced) {
  // A FIFO where the file should be, and every name it could be set aside as taken.
  const QString kvldpl = dir.filePath("kvldpl.dat");
  ASSERT_EQ(mkfifo(QFile::encodeName(kvldpl).constData(), 0600), 0);
  WriteFile("kvldpl.dat.bak");
  for (int taken = 2; taken <= 100; ++taken) {
    WriteFile(QString("kvldpl.dat.bak%1").arg(taken));
  }
  QString keptAs = "unset";
  QObject::connect(
      &library, &SongLibrary::defaultPlaylistUnreadable,
      [&keptAs](const QString&, const QString&, const QString& kept) { keptAs = kept; });
  library.LoadDefaultPlaylist(kvldpl);
  EXPECT_TRUE(keptAs.isEmpty());
  library.AddToPlayList("/m/new.mp3", kNoDeckLoad, ColumnFit::Later);
  const FileSaveResult saved = library.SaveDefaultPlaylist(kvldpl);
  EXPECT_FALSE(saved.saved);
  EXPECT_FALSE(saved.error.isEmpty());
  struct stat status {};
  ASSERT_EQ(stat(QFile::encodeName(kvldpl).constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ(ReadFile(dir.filePath("kvldpl.dat.bak")), QByteArray());
}

TEST_F(DefaultPlaylistTest, EveryChangeIsSavedAFewSecondsLater) {
  const QString kvldpl = WriteFile("kvldpl.dat", "/m/a.mp3\r\n");
  library.LoadDefaultPlaylist(kvldpl);
  const auto savedAs = [&](const QByteArray& content) {
    // WaitFor polls the file for up to three autosave delays, giving each save time to land.
    return WaitFor([&] { return ReadFile(kvldpl) == content; }, 3 * SongLibrary::kAutosaveDelayMs);
  };
  // Both adds fall within one delay, so the file must still hold only the first line when read at
  // once.
  library.AddToPlayList("/m/b.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/c.mp3", kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray("/m/a.mp3\r\n"));  // not at once: a few seconds later
  EXPECT_TRUE(savedAs("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n"));
  // Each kind of change, whether move, sort, remove or clear, must set off its own later save.
  library.Playlist().MoveRow(2, 0);
  EXPECT_TRUE(savedAs("/m/c.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n"));
  library.Playlist().HeaderClick(PlaylistModel::ColTitle);  // the sort column again: descending
  EXPECT_TRUE(savedAs("/m/c.mp3\r\n/m/b.mp3\r\n/m/a.mp3\r\n"));
  library.Playlist().RemoveRowAt(1);
  EXPECT_TRUE(savedAs("/m/c.mp3\r\n/m/a.mp3\r\n"));
  library.Playlist().Clear();
  EXPECT_TRUE(savedAs(""));
  // Only the file itself is ever there: the writes go through a temporary file and a rename.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kvldpl.dat"});
}

using CommandLineTest = LibraryTest;

// "/b" loads onto deck 1 and "/a" onto deck 0, with a space or tab after the switch. A plain or
// quoted path is added without a load. Upper-case "/A" is no switch, so the whole text is read as
// a path that names no file.
TEST_F(CommandLineTest, ASwitchLoadsTheNamedFileOntoItsDeck) {
  const QString existing = WriteFile("in/Some Song.mp3");
  const QString missing = dir.filePath("in/missing.mp3");
  const struct {
    QString commandLine;
    int rows;
    int loads;
    int deck;
  } cases[] = {
      {"/b " + existing, 1, 1, 1},
      {"/a " + existing, 1, 1, 0},
      {"/a\t" + existing, 1, 1, 0},
      {existing, 1, 0, 0},
      {"\"" + existing + "\"", 1, 0, 0},
      {"/A " + existing, 0, 0, 0},  // no switch: the whole text names no file
      {"/b " + missing, 0, 0, 0},
      {missing, 0, 0, 0},
      {dir.path(), 0, 0, 0},  // a folder is no file
      {"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine.toStdString());
    library.Playlist().Clear();
    loader.loads.clear();
    library.HandleCommandLine(c.commandLine);
    ASSERT_EQ(library.Playlist().RowCount(), c.rows);
    ASSERT_EQ(static_cast<int>(loader.loads.size()), c.loads);
    // Only cases that name the existing file add a row, and that row must hold its full path.
    if (c.rows) {
      EXPECT_EQ(Song(library.Playlist().RowAt(0).songIndex).FilePath, existing);
    }
    if (c.loads) {
      EXPECT_EQ(loader.loads[0].deck, c.deck);
    }
  }
}

// The relative name is resolved against the folder that is current when the command line is
// handled, so the current folder is changed only around that call.
TEST_F(CommandLineTest, ARelativePathIsStoredWhole) {
  const QString existing = WriteFile("in/song.mp3");
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  library.HandleCommandLine("in/song.mp3");
  QDir::setCurrent(before);
  ASSERT_EQ(library.Playlist().RowCount(), 1);
  EXPECT_EQ(Song(1).FilePath, QFileInfo(existing).absoluteFilePath());
}

// A name from an old collection, not valid UTF-8, comes on the command line as its bytes (as
// Korvel reads its own, or a later instance hands it over) and names the file it was given for.
TEST_F(CommandLineTest, ANameThatIsNotUtf8NamesItsFile) {
  const QByteArray name = QFile::encodeName(dir.path()) + "/caf\xe9.mp3";
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // The name is passed as text made from its raw bytes. The stored path must give back the same
  // bytes, and the switch still loads it.
  library.HandleCommandLine("/a " + FileNameFromBytes(name));
  ASSERT_EQ(library.Playlist().RowCount(), 1);
  EXPECT_EQ(FileNameBytes(Song(library.Playlist().RowAt(0).songIndex).FilePath), name);
  ASSERT_EQ(loader.loads.size(), 1u);
  ::unlink(name.constData());

  // Typed as a relative name in a folder whose own name is not valid UTF-8.
  const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xe9j\xe0";
  ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
  ::close(::open((folder + "/song.mp3").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  const QByteArray before = QFile::encodeName(QDir::currentPath());
  // chdir takes the folder's raw bytes, so the current folder can be a name that is not UTF-8.
  ASSERT_EQ(::chdir(folder.constData()), 0);
  library.HandleCommandLine("song.mp3");
  ASSERT_EQ(::chdir(before.constData()), 0);
  ASSERT_EQ(library.Playlist().RowCount(), 2);
  EXPECT_EQ(FileNameBytes(Song(library.Playlist().RowAt(1).songIndex).FilePath),
            folder + "/song.mp3");
  ::unlink((folder + "/song.mp3").constData());
  ::rmdir(folder.constData());
}

// "/audio/..." is a path because no separator follows "/a". WithAbsolutePath joins a relative name
// to the given folder and keeps any switch before it; it leaves absolute paths and empty text
// unchanged.
TEST(CommandLineText, ASwitchNeedsItsSeparatorAndRelativePathsTravelWhole) {
  // A Linux path may start with "/a" or "/b": only a separator after it makes a switch.
  const CommandLineSong plain = ParseCommandLine("/audio/set.mp3");
  EXPECT_EQ(plain.deck, kNoDeckLoad);
  EXPECT_EQ(plain.path, "/audio/set.mp3");
  const CommandLineSong onB = ParseCommandLine("/b /audio/set.mp3");
  EXPECT_EQ(onB.deck, LoadOntoDeck(1));
  EXPECT_EQ(onB.path, "/audio/set.mp3");

  EXPECT_EQ(WithAbsolutePath("/a in/x.mp3", "/home/dj"), "/a /home/dj/in/x.mp3");
  EXPECT_EQ(WithAbsolutePath("in/x.mp3", "/home/dj"), "/home/dj/in/x.mp3");
  EXPECT_EQ(WithAbsolutePath("/b /music/x.mp3", "/home/dj"), "/b /music/x.mp3");
  EXPECT_EQ(WithAbsolutePath("", "/home/dj"), "");
}

}  // namespace
