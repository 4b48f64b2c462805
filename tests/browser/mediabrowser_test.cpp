/*
 * Tests that drive a MediaBrowser through the BrowserTest fixture. Each test makes files under
 * root, lists a folder with Open and lets queued work finish with Settle. It then checks the
 * entries, the selection and status texts, the playlist in library, and the messages shown.
 * ListingTest covers what a folder shows and how drives, favourites and the name box behave.
 * EnterTest covers pressing Enter on each kind of name box text. LoadTest covers adding songs to
 * the playlist, with recursion, links, odd byte names, a full song table and loads that are
 * stopped or asked for twice.
 */
#include "browser/browserfixture.h"

#include "platform/localpath.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ListingTest = BrowserTest;

// Folders come first, then files of the default type, each group in case-insensitive name order:
// "Alpha" before "beta", "A.WAV" before "b.mp3". Names that start with a dot are left out, whether
// they are folders or songs.
TEST_F(ListingTest, FoldersThenMatchingFilesInNameOrderWithoutHiddenOnes) {
  MakeFolder("beta");
  MakeFolder("Alpha");
  MakeFolder(".hidden");
  Write("b.mp3", QByteArray(2047, 'x'));
  Write("A.WAV", QByteArray(1024, 'x'));
  Write("notes.txt");
  Write(".secret.mp3");
  Write("README");
  Open(root);
  EXPECT_EQ(EntryTexts(), QStringList({"Alpha", "beta", "A.WAV", "b.mp3"}));
  const BrowserEntry& folder = browser->Entries()[0];
  EXPECT_EQ(folder.key, root + "/Alpha");
  EXPECT_EQ(folder.type, "File Folder");
  EXPECT_EQ(folder.image, FileIcons::kClosedFolder);
  EXPECT_TRUE(folder.size.isEmpty());
  const BrowserEntry& file = browser->Entries()[3];
  EXPECT_FALSE(file.IsFolder());
  EXPECT_EQ(file.type, "mp3 File");
  // Entry 3 is b.mp3 with 2047 bytes: whole kilobytes are rounded down, so it shows as 1KB.
  EXPECT_EQ(file.size, "1KB");
  EXPECT_FALSE(file.modified.isEmpty());
  EXPECT_EQ(file.image, FileIcons::kDefaultDocument);
  EXPECT_EQ(SelectedTexts(), QStringList({"Alpha"}));
  EXPECT_EQ(browser->ObjectsText(), "4 object(s)");
  // The total counts both songs: 1024 + 2047 = 3071 bytes, and 3071 / 1024 = 2.999, which two
  // decimals round to 3.00KB.
  EXPECT_EQ(browser->SizeText(), "3.00KB");
  EXPECT_EQ(browser->Caption(), root + " - Media Files Browser");

  browser->ChooseType(11);  // All Files (*.*)
  Settle();
  // The wider filter adds notes.txt and the extensionless README, still in case-insensitive order,
  // while the dot names stay hidden.
  EXPECT_EQ(EntryTexts(), QStringList({"Alpha", "beta", "A.WAV", "b.mp3", "notes.txt", "README"}));
}

TEST_F(ListingTest, AnEmptyFolderHasNoEntriesAndNothingSelected) {
  Open(root);
  EXPECT_TRUE(browser->Entries().isEmpty());
  // -1 means no entry has focus.
  EXPECT_EQ(browser->FocusedEntry(), -1);
  EXPECT_EQ(browser->ObjectsText(), "0 object(s)");
  EXPECT_EQ(browser->SizeText(), "0.00KB");
}

TEST_F(ListingTest, LastDirChoosesTheDriveThatHoldsItAndTheDefaultMeansHome) {
  MakeFolder("sub");
  Open(root + "/sub");
  EXPECT_EQ(browser->CurrentFolder(), root + "/sub");
  // Drive 1 is the one whose root is root itself; drive 0 is "/" (see
  // FavouritesJumpThroughTheDrive).
  EXPECT_EQ(browser->SelectedDrive(), 1);
  browser.reset();  // destroyed with its window: LastDir written
  EXPECT_EQ(settings.values.value("Preferences/LastDir"), root + "/sub");

  // A path in Windows form and a folder that does not exist both fall back to the home folder.
  Open("c:\\");
  EXPECT_EQ(browser->CurrentFolder(), QDir::homePath());
  Open(root + "/gone");
  EXPECT_EQ(browser->CurrentFolder(), QDir::homePath());
}

TEST_F(ListingTest, ADriveThatCannotBeOpenedShowsWhyAndKeepsTheFolder) {
  Write("a.mp3");
  Open(root);
  QDir(root).removeRecursively();
  browser->SelectDrive(1);  // already there: nothing changes
  EXPECT_EQ(EntryTexts(), QStringList({"a.mp3"}));
  browser->JumpToFavourite(0);  // no favourites: nothing
  browser->AddFavourite();
  // Drive 0 lists "/", so a favourite jump must switch drives again.
  browser->SelectDrive(0);
  Settle();
  // The favourite is root, which has been removed, so the listing becomes one entry that describes
  // the failure. The current folder stays "/".
  browser->JumpToFavourite(0);
  Settle();
  ASSERT_EQ(browser->Entries().size(), 1);
  EXPECT_TRUE(browser->Entries()[0].text.contains("does not exist"))
      << browser->Entries()[0].text.toStdString();
  EXPECT_EQ(browser->CurrentFolder(), "/");
  EXPECT_EQ(browser->Favourites().Entries().size(), 1);
  // Choosing the drive whose root is shown lists it again in place of the description.
  browser->SelectDrive(0);
  Settle();
  ASSERT_FALSE(browser->Entries().isEmpty());
  EXPECT_FALSE(browser->Entries()[0].text.contains("does not exist"));
  browser->JumpToFavourite(0);
  Settle();
  // The description is no file: nothing loads or drags.
  browser->SelectAll();
  browser->SetFocusedEntry(0);
  browser->LoadSelection(LoadScope::Selected);
  browser->OpenFocused();
  EXPECT_EQ(library.Playlist().RowCount(), 0);
  EXPECT_EQ(browser->DragText(), QString());
}

TEST_F(ListingTest, UpOneLevelStopsAtTheDrivesRoot) {
  MakeFolder("x/y");
  Open(root + "/x/y");
  // Each step is asynchronous, so Settle is needed before the folder is read.
  browser->UpOneLevel();
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), root + "/x");
  browser->UpOneLevel();
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), root);
  // Root is drive 1's root, so a third step leaves the folder as it was.
  browser->UpOneLevel();
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), root);
}

// One name is shown bare, even with a space in it. Several names are each quoted, in listing order
// rather than selection order: {"c.mp3", "f"} gives "\"f\" \"c.mp3\"". With nothing selected, the
// "(n selected)" part is dropped.
TEST_F(ListingTest, TheNameBoxQuotesSeveralNamesAndTheStatusCountsTheSelection) {
  MakeFolder("f");
  Write("a b.mp3");
  Write("c.mp3");
  Open(root);
  const struct {
    QStringList selected;
    const char* nameBox;
    const char* objects;
  } cases[] = {
      {{"c.mp3"}, "c.mp3", "3 object(s) (1 selected)"},
      {{"a b.mp3"}, "a b.mp3", "3 object(s) (1 selected)"},
      {{"f", "a b.mp3", "c.mp3"}, "\"f\" \"a b.mp3\" \"c.mp3\"", "3 object(s) (3 selected)"},
      {{"c.mp3", "f"}, "\"f\" \"c.mp3\"", "3 object(s) (2 selected)"},
      {{}, "", "3 object(s)"},
  };
  for (const auto& c : cases) {
    Select(c.selected);
    // The name box and the status are refreshed only when the selection is released, so each case
    // must call this after Select.
    browser->SelectionReleased();
    EXPECT_EQ(browser->NameBox(), c.nameBox);
    EXPECT_EQ(browser->ObjectsText(), c.objects);
  }
}

TEST_F(ListingTest, ATextInTheNameBoxKeepsThePatternWhenTheTypeChanges) {
  Write("a.mp3");
  Write("b.mid");
  Open(root);
  Select({"a.mp3"});
  browser->SelectionReleased();
  // While a file name is in the name box, the earlier pattern is kept and b.mid and a.mp3 both
  // stay listed. Once the box is emptied, the same type lists only the MIDI file.
  browser->ChooseType(2);  // MIDI Files
  Settle();
  EXPECT_EQ(EntryTexts(), QStringList({"a.mp3", "b.mid"}));
  browser->SetNameBox("");
  browser->ChooseType(2);
  Settle();
  EXPECT_EQ(EntryTexts(), QStringList({"b.mid"}));
}

TEST_F(ListingTest, SelectAllSelectsEveryEntry) {
  Write("a.mp3");
  Write("b.mp3");
  Open(root);
  browser->SelectAll();
  EXPECT_EQ(SelectedTexts(), QStringList({"a.mp3", "b.mp3"}));
  // Unlike a released selection, SelectAll leaves the name box empty.
  EXPECT_EQ(browser->NameBox(), "");
}

TEST_F(ListingTest, DraggingCarriesOnlyTheFocusedEntrysPath) {
  MakeFolder("f");
  Write("a.mp3");
  Open(root);
  browser->SelectAll();
  browser->SetFocusedEntry(Row("a.mp3"));
  // Everything is selected, yet the drag text is only the focused entry's full path, for files and
  // folders alike.
  EXPECT_EQ(browser->DragText(), root + "/a.mp3");
  browser->SetFocusedEntry(Row("f"));
  EXPECT_EQ(browser->DragText(), root + "/f");
}

TEST_F(ListingTest, FavouritesJumpThroughTheDrive) {
  MakeFolder("a");
  MakeFolder("b");
  Open(root + "/a");
  browser->AddFavourite();
  browser->SelectDrive(0);
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), "/");
  browser->JumpToFavourite(0);
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), root + "/a");
  // Jumping to a favourite on another drive also selects that drive again.
  EXPECT_EQ(browser->SelectedDrive(), 1);
}

using EnterTest = BrowserTest;

// A pattern or an empty text lists the folder again and keeps the browser open. An existing file
// name adds that file and asks for the browser to hide. A folder name, a missing name or several
// quoted names only hide, adding nothing.
TEST_F(EnterTest, EachKindOfTextInTheNameBox) {
  MakeFolder("sub");
  Write("a.mp3");
  Write("b.wav");
  Write("list.m3u", "a.mp3\n");
  const struct {
    const char* text;
    QStringList entries;   // after Enter; empty: not listed again
    QStringList playlist;  // songs added
    bool hidden;
  } cases[] = {
      {"*.mp3", {"sub", "a.mp3"}, {}, false},
      {"", {"sub", "a.mp3", "b.wav", "list.m3u"}, {}, false},
      {"a.mp3", {}, {"a.mp3"}, true},
      {"list.m3u", {}, {"list.m3u"}, true},  // added as a song, not read
      {"sub", {}, {}, true},
      {"missing.mp3", {}, {}, true},
      {"\"a.mp3\" \"b.wav\"", {}, {}, true},
  };
  for (const auto& c : cases) {
    // Each case lists root anew and empties the playlist, so results do not carry over. The hide
    // counter is connected after Open and so counts only this case.
    Open(root);
    library.Playlist().Clear();
    int hides = 0;
    QObject::connect(browser.get(), &MediaBrowser::hideRequested, [&hides] { ++hides; });
    browser->SetNameBox(c.text);
    browser->EnterInNameBox();
    Settle();
    // Cases that hide the browser do not list again, so their entries are not checked.
    if (!c.entries.isEmpty()) {
      EXPECT_EQ(EntryTexts(), c.entries) << c.text;
    }
    EXPECT_EQ(PlaylistPaths(), c.playlist) << c.text;
    EXPECT_EQ(hides, c.hidden ? 1 : 0) << c.text;
  }
}

using LoadTest = BrowserTest;

// The walk is depth-first, with subfolders before files at each level: X/A/AA/aa.mp3 comes before
// X/A/a1.mp3, and X/B before X/f1.mp3. notes.txt is skipped, and the unselected W and z.mp3 are
// not touched. The listing, its folder and its selection are the same afterwards.
TEST_F(LoadTest, ARecursiveLoadWalksDepthFirstAndKeepsTheListing) {
  MakeFolder("W");
  Write("X/A/AA/aa.mp3");
  Write("X/A/a1.mp3");
  Write("X/B/b1.mp3");
  Write("X/f1.mp3");
  Write("X/f2.mp3");
  Write("X/notes.txt");
  Write("z.mp3");
  Open(root);
  browser->SetRecursive(true);
  Select({"X"});
  browser->LoadSelection(LoadScope::Selected);
  Settle();
  EXPECT_EQ(PlaylistPaths(),
            QStringList({"X/A/AA/aa.mp3", "X/A/a1.mp3", "X/B/b1.mp3", "X/f1.mp3", "X/f2.mp3"}));
  EXPECT_EQ(browser->CurrentFolder(), root);
  EXPECT_EQ(SelectedTexts(), QStringList({"X"}));
  EXPECT_GE(display.fits, 1);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(LoadTest, WithoutRecursionFoldersAreSkippedAndPlaylistFilesAreRead) {
  Write("dir/in.mp3");
  Write("a.mp3");
  Write("b.wav");
  Write("mix.M3U", "a.mp3\nb.wav\n");
  Open(root);
  Select({"dir", "a.mp3", "mix.M3U"});
  browser->LoadSelection(LoadScope::Selected);
  Settle();
  // dir is skipped without recursion. mix.M3U is read despite its upper-case extension, so a.mp3
  // appears twice: once on its own and once from the list.
  EXPECT_EQ(PlaylistPaths(), QStringList({"a.mp3", "a.mp3", "b.wav"}));
}

TEST_F(LoadTest, OpeningAFileLoadsTheWholeSelectionAndOpeningAFolderEntersIt) {
  Write("dir/in.mp3");
  Write("a.mp3");
  Write("b.mp3");
  Write("c.mp3");
  Open(root);
  Select({"a.mp3", "b.mp3", "c.mp3"});
  browser->SetFocusedEntry(Row("b.mp3"));
  // Opening a focused file loads every selected file in listing order, not only the focused one.
  browser->OpenFocused();
  Settle();
  EXPECT_EQ(PlaylistPaths(), QStringList({"a.mp3", "b.mp3", "c.mp3"}));
  browser->SetFocusedEntry(Row("dir"));
  browser->OpenFocused();
  Settle();
  EXPECT_EQ(browser->CurrentFolder(), root + "/dir");
  // Opening a focused folder enters it and adds nothing, so the playlist still holds 3 rows.
  EXPECT_EQ(library.Playlist().RowCount(), 3);
}

// A folder ending in .m3u is walked like any other folder. The two folders removed after listing
// give one message that counts both.
TEST_F(LoadTest, AFolderNamedLikeAPlaylistIsWalkedAndUnreadableFoldersAreReportedOnce) {
  Write("songs.m3u/in.mp3");
  Write("gone1/x.mp3");
  MakeFolder("gone2");
  Write("z.mp3");
  Open(root);
  // Folders removed between the listing and the load cannot be opened any more.
  QDir(root + "/gone1").removeRecursively();
  QDir(root + "/gone2").removeRecursively();
  browser->SetRecursive(true);
  browser->SelectAll();
  browser->LoadSelection(LoadScope::Selected);
  Settle();
  EXPECT_EQ(PlaylistPaths(), QStringList({"songs.m3u/in.mp3", "z.mp3"}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "2 folders could not be read.");
}

TEST_F(LoadTest, ALinkBackUpTheTreeIsNotWalkedAgain) {
  Write("top/a.mp3");
  // top/loop points back at top, so following it would walk top again and again.
  ASSERT_TRUE(QFile::link(root + "/top", root + "/top/loop"));
  Open(root);
  browser->SetRecursive(true);
  Select({"top"});
  browser->LoadSelection(LoadScope::Selected);
  Settle();
  EXPECT_EQ(PlaylistPaths(), QStringList({"top/a.mp3"}));
}

// A name as Linux keeps it, with bytes that are not UTF-8.
QString OddName(const char* bytes) { return FileNameFromBytes(QByteArray(bytes)); }

TEST_F(LoadTest, EachRealFolderIsWalkedOnceAndEveryNameIsLoaded) {
  Write("twice/music/a.mp3");
  // l1 and l2 lead to the same folder, which is walked only once, through l1, the first by name.
  ASSERT_TRUE(QFile::link(root + "/twice/music", root + "/twice/l1"));
  ASSERT_TRUE(QFile::link(root + "/twice/music", root + "/twice/l2"));
  Write("system/a.mp3");
  // "/" and root both contain system, so neither link is walked.
  ASSERT_TRUE(QFile::link("/", root + "/system/root"));
  ASSERT_TRUE(QFile::link(root, root + "/system/up"));
  // Made and removed byte for byte: QFile and QDir would replace the odd bytes.
  const QByteArray bytes = QFile::encodeName(root) + "/bytes";
  const QByteArray oddFolder = bytes + "/d\xFF";
  const QByteArray oddFiles[] = {bytes + "/caf\xE9.mp3", oddFolder + "/in.mp3"};
  ASSERT_EQ(::mkdir(bytes.constData(), 0700), 0);
  ASSERT_EQ(::mkdir(oddFolder.constData(), 0700), 0);
  for (const QByteArray& file : oddFiles) {
    // Opening with O_CREAT and closing at once leaves an empty file with the raw name.
    ASSERT_EQ(::close(::open(file.constData(), O_CREAT | O_WRONLY, 0600)), 0);
  }
  const struct {
    const char* folder;
    QStringList loaded;
  } cases[] = {
      {"twice", {"twice/l1/a.mp3"}},
      {"system", {"system/a.mp3"}},
      {"bytes", {OddName("bytes/d\xFF/in.mp3"), OddName("bytes/caf\xE9.mp3")}},
  };
  for (const auto& c : cases) {
    library.Playlist().Clear();
    Open(root + "/" + c.folder);
    browser->SetRecursive(true);
    // LoadScope::All loads every listed entry, whatever is selected.
    browser->LoadSelection(LoadScope::All);
    Settle();
    EXPECT_EQ(PlaylistPaths(), c.loaded) << c.folder;
  }
  EXPECT_TRUE(messages.shown.empty());
  for (const QByteArray& file : oddFiles) {
    ::unlink(file.constData());
  }
  ::rmdir(oddFolder.constData());
}

// The table is filled to two below its capacity, so only a.mp3 and b.mp3 fit. The other 5 - 2 = 3
// are reported in one message and the load ends.
TEST_F(LoadTest, AFullSongTableEndsTheLoadAndSaysHowManyWereLeftOut) {
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"}) {
    Write(name);
  }
  while (songs.SongCount() < SongTable::kCapacity - 2) {
    songs.Create();
  }
  Open(root);
  browser->LoadSelection(LoadScope::All);
  Settle();
  EXPECT_EQ(PlaylistPaths(), QStringList({"a.mp3", "b.mp3"}));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "The song table is full: 3 files were not loaded.");
}

TEST_F(LoadTest, AStoppedLoadAddsNothingMore) {
  for (int index = 0; index < 50; ++index) {
    Write(QStringLiteral("%1.mp3").arg(index, 2, 10, QChar('0')));
  }
  Open(root);
  browser->LoadSelection(LoadScope::All);
  EXPECT_TRUE(browser->IsLoading());
  browser->StopLoad();
  // Stopping ends the load at once rather than after the walk.
  EXPECT_FALSE(browser->IsBusy());
  // What the stopped walk found is dropped, also while a new load runs.
  browser->LoadSelection(LoadScope::All);
  Settle();
  // Exactly 50 rows: only the second load's songs arrive, none from the stopped walk.
  EXPECT_EQ(library.Playlist().RowCount(), 50);
}

TEST_F(LoadTest, ALoadAskedForWhileOneRunsIsIgnored) {
  for (int index = 0; index < 300; ++index) {
    Write(QStringLiteral("%1.mp3").arg(index, 3, 10, QChar('0')));
  }
  Open(root);
  int progressReports = 0;
  // The status bar counts up while the load runs, when a second "Load" can arrive.
  QObject::connect(browser.get(), &MediaBrowser::statusChanged, [&] {
    if (!browser->IsLoading()) {
      return;
    }
    ++progressReports;
    browser->LoadSelection(LoadScope::All);
    browser->UpOneLevel();
  });
  browser->LoadSelection(LoadScope::All);
  Settle();
  EXPECT_GE(progressReports, 1);
  EXPECT_EQ(library.Playlist().RowCount(), 300);
  EXPECT_EQ(browser->CurrentFolder(), root);
}

TEST_F(LoadTest, AFolderOfMoreThan8192EntriesKeepsItsSelection) {
  for (int index = 0; index < 8300; ++index) {
    Write(QStringLiteral("many/%1.txt").arg(index, 5, 10, QChar('0')));
  }
  Write("many/sub/s.mp3");
  Open(root + "/many");
  // All Files, so that the .txt entries are listed and the one selected can be loaded.
  browser->ChooseType(11);
  Settle();
  browser->SetRecursive(true);
  Select({"sub", "08299.txt"});
  browser->LoadSelection(LoadScope::Selected);
  Settle();
  Settle();
  // The folder's song comes before the selected file, in listing order, and the selection across
  // 8300+ entries survives the load.
  EXPECT_EQ(PlaylistPaths(), QStringList({"many/sub/s.mp3", "many/08299.txt"}));
  EXPECT_EQ(SelectedTexts(), QStringList({"sub", "08299.txt"}));
}

}  // namespace
