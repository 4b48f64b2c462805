/*
 * Checks the SongProperties dialog's logic over a library in a temporary folder. It is built from
 * a SongContext (songs, library, display and a callback asking for deck refreshes), a song index
 * and a preview player, which may be null. StartPreview hands the song to the preview;
 * CompleteOpen and later duration changes fill an unset punch-out. Save writes the song's data
 * file under Data. On success it updates the record, the playlist row and the column fit, and asks
 * once for deck refreshes. On failure it changes nothing and returns an error.
 */
#include "properties/songproperties.h"

#include "library/libraryfixture.h"
#include "properties/timetext.h"
#include "support/fakeserverplayer.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>
#include <vector>

namespace {

// The properties of one song added to a library over a temporary folder, with a fake preview.
class SongPropertiesTest : public LibraryTest {
protected:
  // WriteFile creates the file in the temporary folder, and the song is added without loading a
  // deck and with its columns fitted at once.
  int AddSong(const QString& relativePath) {
    return library.AddToPlayList(WriteFile(relativePath), kNoDeckLoad, ColumnFit::Now);
  }

  // The raw pointer keeps driving the fake after ownership moves into the properties. It is valid
  // only while that object lives.
  std::unique_ptr<SongProperties> Open(int songIndex) {
    auto preview = std::make_unique<FakeServerPlayer>();
    player = preview.get();
    auto properties = std::make_unique<SongProperties>(Context(), songIndex, std::move(preview));
    properties->StartPreview();
    return properties;
  }

  SongContext Context() {
    // The callback records which songs asked for a deck refresh.
    return {songs, library, &display, [this](int songIndex) { refreshed.push_back(songIndex); }};
  }

  // The data file of the song whose path is given.
  QString DataFile(const QString& songPath) {
    return dir.filePath("Data/" + OwnSongDataName(songPath) + ".dat");
  }

  FakeServerPlayer* player = nullptr;
  std::vector<int> refreshed;
};

// Adding the same file again reads the record back from its data file, so the checks compare what
// Save wrote.
TEST_F(SongPropertiesTest, OkWritesThreeCuePointsThatComeBackWhenTheSongIsAddedAgain) {
  const int index = AddSong("music/Abba - Sos.mp3");
  auto properties = Open(index);
  player->CompleteOpen(200);
  CueEditor& editor = properties->Editor();
  for (const auto& [seconds, description] :
       std::vector<std::pair<double, QString>>{{12.995, "Intro"}, {61.5, ""}, {123.45, "Drop"}}) {
    player->RaiseTimer(seconds);
    editor.SetDescription(description);
    ASSERT_TRUE(editor.AddCuePoint());
  }
  SongTexts texts = properties->OpenedTexts();
  texts.year = "1975";
  texts.bpm = "128.5";
  texts.comments = "one line";
  ASSERT_TRUE(properties->Save(texts).saved);

  // The cue at 61.5 s is written in the data file as the plain decimal "61.5".
  EXPECT_TRUE(ReadFile(DataFile(dir.filePath("music/Abba - Sos.mp3"))).contains("61.5\xFF\r\n"));
  const SongRecord& back = Song(AddSong("music/Abba - Sos.mp3"));
  EXPECT_EQ(back.Title, "Sos");
  EXPECT_EQ(back.Artist, "Abba");
  EXPECT_EQ(back.Year, 1975);
  EXPECT_FLOAT_EQ(back.BPM, 128.5f);
  EXPECT_EQ(back.Comments, "one line");
  // No punch-out was set, so the duration from the open is saved.
  EXPECT_DOUBLE_EQ(back.PunchOut, 200);
  EXPECT_NEAR(back.CueTime[0], 12.99, 1e-9);  // within a hundredth below where it was set
  EXPECT_EQ(back.CueDesc[0], "Intro");
  EXPECT_DOUBLE_EQ(back.CueTime[1], 61.5);
  EXPECT_EQ(back.CueDesc[1], "");
  EXPECT_DOUBLE_EQ(back.CueTime[2], 123.45);
  EXPECT_EQ(back.CueDesc[2], "Drop");
  for (int slot = 3; slot < SongRecord::kCuePoints; ++slot) {
    EXPECT_EQ(back.CueTime[slot], 0);
  }
}

// Two header clicks sort titles in descending order, so the edited song's row is found by its key,
// not by its index.
TEST_F(SongPropertiesTest, OkRefreshesTheSongsRowAsTypedTheColumnsAndTheDecks) {
  AddSong("music/first.mp3");
  const int index = AddSong("music/second.mp3");
  library.Playlist().HeaderClick(PlaylistModel::ColTitle);
  library.Playlist().HeaderClick(PlaylistModel::ColTitle);  // descending: the song moved up
  const int fitsBefore = display.fits;
  auto properties = Open(index);
  SongTexts texts = properties->OpenedTexts();
  texts.title = "New title";
  texts.artist = "lower case";
  texts.bpm = "fast";
  ASSERT_TRUE(properties->Save(texts).saved);

  const int row = library.Playlist().RowOfKey(RowKey(index));
  const PlaylistModel::Row& shown = library.Playlist().RowAt(row);
  EXPECT_EQ(shown.texts[PlaylistModel::ColTitle], "New title");
  EXPECT_EQ(shown.texts[PlaylistModel::ColArtist], "lower case");
  // The column shows the typed "fast", while the record stores 0.
  EXPECT_EQ(shown.texts[PlaylistModel::ColBPM], "fast");
  EXPECT_EQ(shown.picture, PlaylistModel::SavedSongPicture);
  // The other row is untouched.
  EXPECT_EQ(library.Playlist().RowAt(1 - row).texts[PlaylistModel::ColTitle], "First");
  EXPECT_EQ(Song(index).BPM, 0);
  // One column fit follows the save.
  EXPECT_EQ(display.fits, fitsBefore + 1);
  EXPECT_EQ(refreshed, std::vector<int>{index});
}

// The empty box keeps BPM 0, and the column marks the detected tempo with "~". A typed value, even
// 86.05 against a detected 86.04, becomes the song's own tempo.
TEST_F(SongPropertiesTest, OkKeepsADetectedTempoDetectedUnlessTheBpmBoxWasChanged) {
  // The song's own and detected tempo, the BPM box as OK finds it (empty: as it was opened), and
  // then the song's own tempo and its playlist column.
  const struct {
    float bpm;
    float detectedBpm;
    QString box;
    float savedBpm;
    QString column;
  } cases[] = {
      {0, 86.04f, "", 0, "~86.04"},          {0, 86.04f, "128", 128, "128"},
      {0, 86.04f, "86.05", 86.05f, "86.05"}, {120, 86.04f, "", 120, "120.00"},
      {120, 0, "", 120, "120.00"},           {0, 0, "", 0, "0.00"},
  };
  for (const auto& c : cases) {
    // The case's index gives each case its own file.
    const int index = AddSong(QStringLiteral("music/song %1.mp3").arg(&c - cases));
    songs.Find(index)->BPM = c.bpm;
    songs.Find(index)->DetectedBPM = c.detectedBpm;
    auto properties = Open(index);
    SongTexts texts = properties->OpenedTexts();
    texts.title = "Edited";
    // An empty box in the table means the text as it was opened.
    if (!c.box.isEmpty()) {
      texts.bpm = c.box;
    }
    ASSERT_TRUE(properties->Save(texts).saved);
    EXPECT_EQ(Song(index).BPM, c.savedBpm)
        << c.bpm << " " << c.detectedBpm << " " << c.box.toStdString();
    const int row = library.Playlist().RowOfKey(RowKey(index));
    EXPECT_EQ(library.Playlist().RowAt(row).texts[PlaylistModel::ColBPM], c.column)
        << c.bpm << " " << c.detectedBpm << " " << c.box.toStdString();
  }
}

TEST_F(SongPropertiesTest, ADataFileThatCannotBeWrittenChangesNothingAndSaysWhy) {
  const int index = AddSong("music/song.mp3");
  auto properties = Open(index);
  // A folder where the data file belongs: nothing, not even root, can rename a file over it.
  ASSERT_TRUE(QDir().mkpath(DataFile(dir.filePath("music/song.mp3"))));
  SongTexts texts = properties->OpenedTexts();
  texts.title = "Changed";
  const FileSaveResult result = properties->Save(texts);
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(result.error.isEmpty());
  // The record, row text, row picture and refresh requests all stay as they were.
  EXPECT_EQ(Song(index).Title, "Song");
  EXPECT_EQ(library.Playlist().RowAt(0).texts[PlaylistModel::ColTitle], "Song");
  EXPECT_EQ(library.Playlist().RowAt(0).picture, PlaylistModel::NewSongPicture);
  EXPECT_TRUE(refreshed.empty());
  // Nothing typed is lost: the folder out of the way, the same dialog saves.
  ASSERT_TRUE(QDir(DataFile(dir.filePath("music/song.mp3"))).removeRecursively());
  EXPECT_TRUE(properties->Save(texts).saved);
  EXPECT_EQ(Song(index).Title, "Changed");
}

// The punch-out is unknown until the open reports 185.25 s, which shows as "03:05:25".
TEST_F(SongPropertiesTest, ASongWithoutPunchOutTakesTheDurationWhenThePreviewOpens) {
  const int index = AddSong("music/song.mp3");
  auto properties = Open(index);
  EXPECT_EQ(properties->Editor().Points().punchOut, "00:00:00");  // not known yet
  player->CompleteOpen(185.25);
  EXPECT_EQ(properties->Editor().Points().punchOut, "03:05:25");
  properties.reset();  // cancelled: the record keeps the duration all the same
  EXPECT_DOUBLE_EQ(Song(index).PunchOut, 185.25);
}

// An MP3 whose open could only estimate its length: the punch-out taken from the estimate
// follows the length a later Timer brings, until the user sets one.
TEST_F(SongPropertiesTest, APunchOutTakenFromTheDurationFollowsItsCorrection) {
  const int index = AddSong("music/song.mp3");
  auto properties = Open(index);
  player->CompleteOpen(15.04);
  // The corrected duration reaches the punch-out only with the next Timer, and the record is
  // updated at the same time.
  player->ChangeDuration(60.08);
  player->RaiseTimer(0);
  EXPECT_EQ(properties->Editor().Points().punchOut, "01:00:08");
  EXPECT_DOUBLE_EQ(Song(index).PunchOut, 60.08);

  player->RaiseTimer(30);
  properties->Editor().SetPunchOut();  // the user's own, at the shown position
  // Once the user has set the punch-out, a later duration change no longer moves it.
  player->ChangeDuration(61);
  player->RaiseTimer(30);
  EXPECT_EQ(properties->Editor().Points().punchOut, FormatTime(30));
}

TEST_F(SongPropertiesTest, OpeningHandsTheSongToThePreviewWithItsVolumeAndClosingReleasesIt) {
  const int index = AddSong("music/song.mp3");
  auto properties = Open(index);
  EXPECT_EQ(player->FileName(), Song(index).FilePath);
  EXPECT_EQ(player->Volume(), -3000);
  // StartPreview loads the song but does not play it; ClosePreview drops the preview player.
  EXPECT_EQ(player->State(), ServerPlayer::Stopped);  // playback waits for Play
  properties->ClosePreview();
  EXPECT_EQ(properties->Preview(), nullptr);
}

TEST_F(SongPropertiesTest, WithoutAPreviewPlayerTheDisplaySaysSoAndOkStillSaves) {
  const int index = AddSong("music/song.mp3");
  // A null preview leaves the editor showing an error, yet Save still works.
  SongProperties properties(Context(), index, nullptr);
  properties.StartPreview();
  EXPECT_TRUE(properties.Editor().HasError());
  EXPECT_TRUE(properties.Save(properties.OpenedTexts()).saved);
}

TEST_F(SongPropertiesTest, SongsWithoutExtensionOrFolderStillGetADataFile) {
  // Songs created without a playlist row, with a path that has no folder or no extension, still
  // get a data file named from that path.
  for (const char* path : {"readme", "song.mp3"}) {
    const int index = songs.Create();
    songs.Find(index)->FilePath = path;
    SongProperties properties(Context(), index, nullptr);
    EXPECT_TRUE(properties.Save(properties.OpenedTexts()).saved) << path;
  }
  EXPECT_TRUE(QFile::exists(DataFile("readme")));
  EXPECT_TRUE(QFile::exists(DataFile("song.mp3")));
}

}  // namespace
