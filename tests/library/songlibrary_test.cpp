#include "library/commandline.h"
#include "library/songlibrary.h"

#include "filesizelimit.h"
#include "libraryfixture.h"

#include <gtest/gtest.h>

namespace {

using AddingSongsTest = LibraryTest;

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
  EXPECT_EQ(row.texts, (std::array<QString, 5>{"Sos", "Abba", "", "", "0.00"}));
}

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
      {"/m/trackmp3", "", "", ""},  // ends in mp3 but has no dot: an empty base name
  };
  for (const auto& c : cases) {
    const int index = library.AddToPlayList(c.file, kNoDeckLoad, ColumnFit::Later);
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Song(index).Artist, c.artist);
    EXPECT_EQ(Song(index).Title, c.title);
    EXPECT_EQ(Song(index).Album, c.album);
    EXPECT_EQ(Song(index).Volume, -3000);
  }
}

TEST_F(AddingSongsTest, OtherMediaGetNoNamesNoIconAndFullVolume) {
  const int wav = library.AddToPlayList("/music/Live Set.wav", kNoDeckLoad, ColumnFit::Later);
  const int mpeg = library.AddToPlayList("/music/video.mpeg", kNoDeckLoad, ColumnFit::Later);
  const int ra = library.AddToPlayList("/music/talk.ra", kNoDeckLoad, ColumnFit::Later);
  EXPECT_TRUE(Song(wav).Title.isEmpty());
  EXPECT_EQ(Song(wav).Volume, 0);
  EXPECT_EQ(library.Playlist().RowAt(0).picture, PlaylistModel::NoPicture);
  EXPECT_EQ(library.Playlist().RowAt(0).texts[PlaylistModel::ColBPM], "0.00");
  // The folder is the real parent folder, whatever the extension's length.
  EXPECT_EQ(Song(mpeg).Folder, "/music/");
  EXPECT_EQ(Song(ra).Folder, "/music/");
  EXPECT_EQ(Song(library.AddToPlayList("song.mp3", kNoDeckLoad, ColumnFit::Later)).Folder, "");
}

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

  // Another folder, another extension, one base name: the same data file.
  const int other = library.AddToPlayList(dir.filePath("two/MIX.MP3"), kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(Song(other).Title, "Saved Title");
  EXPECT_EQ(Song(other).Folder, dir.filePath("two") + "/");
}

TEST_F(AddingSongsTest, SongsAddedInABatchFindTheirDataFilesAsSingleAddsDo) {
  WriteFile("Data/kept.dat", "Kept\r\n");
  WriteFile("Data/.dat", "Nameless\r\n");  // the data file of an empty base name
  QDir(dir.path()).mkpath("Data/folder.dat");  // a folder is no data file
  const QStringList files{"/a/kept.mp3", "/b/.mp3", "/c/folder.mp3", "/d/other.mp3"};
  for (const QString& file : files) library.AddToPlayList(file, kNoDeckLoad, ColumnFit::Later);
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
  EXPECT_EQ(library.Playlist().RowAt(2).picture, PlaylistModel::NewSongPicture);
}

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

TEST_F(AddingSongsTest, AFullTableRefusesTheAddAndSaysSoOncePerRun) {
  QStringList told;
  QObject::connect(&library, &SongLibrary::songTableFull,
                   [&told](const QString& file) { told.append(file); });
  for (int i = 0; i < SongTable::kCapacity; ++i) songs.Create();
  EXPECT_EQ(library.AddToPlayList("/m/late.mp3", 0, ColumnFit::Now), 0);
  EXPECT_EQ(library.AddToPlayList("/m/later.mp3", kNoDeckLoad, ColumnFit::Now), 0);
  EXPECT_EQ(library.Playlist().RowCount(), 0);
  EXPECT_EQ(told, QStringList{"/m/late.mp3"});
  EXPECT_TRUE(loader.loads.empty());
  EXPECT_TRUE(display.shownRows.empty());
}

TEST_F(AddingSongsTest, LoadSelectsTheNewRowAndPutsTheSongOnTheDeck) {
  library.AddToPlayList("/m/first.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/second.mp3", 1, ColumnFit::Later);
  EXPECT_EQ(display.shownRows, std::vector<int>{1});
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].key, ":2");
  EXPECT_EQ(loader.loads[0].deck, 1);
  EXPECT_EQ(loader.loads[0].load, DeckLoad::SongAndFile);
  EXPECT_EQ(display.fits, 0);
  library.AddToPlayList("/m/third.mp3", kNoDeckLoad, ColumnFit::Now);
  EXPECT_EQ(display.fits, 1);
}

TEST_F(AddingSongsTest, AFileListLoadsOnlyItsFirstFileAndFitsTheColumnsOnce) {
  const QStringList files{"/m/1.mp3", "/m/2.mp3", "/m/3.mp3", "/m/4.wav", "/m/5.mp3"};
  library.AddFileList(files, 0);
  EXPECT_EQ(library.Playlist().RowCount(), 5);
  ASSERT_EQ(loader.loads.size(), 1u);
  EXPECT_EQ(loader.loads[0].key, ":1");
  EXPECT_EQ(loader.loads[0].deck, 0);
  EXPECT_EQ(display.fits, 1);

  library.AddFileList({"/m/6.mp3"}, kNoDeckLoad);
  EXPECT_EQ(loader.loads.size(), 1u);
}

TEST_F(AddingSongsTest, APathWithALineBreakIsPlayableButLeftOutOfSavedPlaylists) {
  QStringList told;
  QObject::connect(&library, &SongLibrary::unkeepableSongAdded,
                   [&told](const QString& file) { told.append(file); });
  library.AddToPlayList("/m/before.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/two\nlines.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/three\rlines.mp3", kNoDeckLoad, ColumnFit::Later);
  library.AddToPlayList("/m/after.mp3", kNoDeckLoad, ColumnFit::Later);
  EXPECT_EQ(told, QStringList{"/m/two\nlines.mp3"});
  EXPECT_EQ(library.Playlist().RowCount(), 4);

  const PlaylistSaveResult saved = library.SaveDefaultPlaylist(dir.filePath("kvldpl.dat"));
  EXPECT_TRUE(saved.file.saved);
  EXPECT_EQ(saved.leftOut, QStringList({"/m/two\nlines.mp3", "/m/three\rlines.mp3"}));
  EXPECT_EQ(ReadFile(dir.filePath("kvldpl.dat")), QByteArray("/m/before.mp3\r\n/m/after.mp3\r\n"));
}

using DefaultPlaylistTest = LibraryTest;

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
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).file.saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray("/music/Caf\xC3\xA9/a - first.MP3\r\n/music/b - second.mp3\r\n"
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
  EXPECT_TRUE(nextDisplay.shownRows.empty());
}

TEST_F(DefaultPlaylistTest, EveryLineIsASongAndAnEmptyPlaylistAnEmptyFile) {
  const QString kvldpl = WriteFile("kvldpl.dat", "/m/a.mp3\r\n\r\n/m/a.mp3\ncaf\xE9.wav");
  library.LoadDefaultPlaylist(kvldpl);
  ASSERT_EQ(songs.SongCount(), 4);
  EXPECT_EQ(Song(2).FilePath, "");
  EXPECT_EQ(Song(2).Title, "");
  EXPECT_EQ(Song(3).FilePath, "/m/a.mp3");
  EXPECT_EQ(Song(4).FilePath, QStringLiteral("café.wav"));  // written on Windows

  library.Playlist().Clear();
  ASSERT_TRUE(library.SaveDefaultPlaylist(kvldpl).file.saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray());
  library.LoadDefaultPlaylist(kvldpl);
  EXPECT_EQ(library.Playlist().RowCount(), 0);
}

TEST_F(DefaultPlaylistTest, AMissingFileOnlyFitsTheColumns) {
  library.LoadDefaultPlaylist(dir.filePath("none.dat"));
  EXPECT_EQ(songs.SongCount(), 0);
  EXPECT_EQ(display.fits, 1);
}

TEST_F(DefaultPlaylistTest, AFailedSaveLeavesTheOldPlaylistWhole) {
  const QString kvldpl = WriteFile("kvldpl.dat", "/m/old.mp3\r\n");
  for (int i = 0; i < 50; ++i) library.AddToPlayList(QString("/m/new %1.mp3").arg(i), kNoDeckLoad, ColumnFit::Later);
  PlaylistSaveResult result;
  {
    FileSizeLimit diskFull(100);
    result = library.SaveDefaultPlaylist(kvldpl);
  }
  EXPECT_FALSE(result.file.saved);
  EXPECT_EQ(ReadFile(kvldpl), QByteArray("/m/old.mp3\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kvldpl.dat"});
}

TEST_F(DefaultPlaylistTest, LoadingStopsWhenTheTableIsFull) {
  QByteArray lines;
  for (int i = 0; i < SongTable::kCapacity + 100; ++i) lines += "/m/" + QByteArray::number(i) + ".wav\n";
  int told = 0;
  QObject::connect(&library, &SongLibrary::songTableFull, [&told] { ++told; });
  library.LoadDefaultPlaylist(WriteFile("kvldpl.dat", lines));
  EXPECT_EQ(library.Playlist().RowCount(), SongTable::kCapacity);
  EXPECT_EQ(told, 1);
}

using CommandLineTest = LibraryTest;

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
    if (c.rows) EXPECT_EQ(Song(library.Playlist().RowAt(0).songIndex).FilePath, existing);
    if (c.loads) EXPECT_EQ(loader.loads[0].deck, c.deck);
  }
}

TEST_F(CommandLineTest, ARelativePathIsStoredWhole) {
  const QString existing = WriteFile("in/song.mp3");
  const QString before = QDir::currentPath();
  QDir::setCurrent(dir.path());
  library.HandleCommandLine("in/song.mp3");
  QDir::setCurrent(before);
  ASSERT_EQ(library.Playlist().RowCount(), 1);
  EXPECT_EQ(Song(1).FilePath, QFileInfo(existing).absoluteFilePath());
}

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
