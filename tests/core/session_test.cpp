/*
 * Tests Session over its whole life, with the fixture's fake player factory, its message record
 * and a temporary folder. Started makes a session, hooks Watch to it, begins start-up and polls
 * until the session is started or shut down, so seen holds the visible order of events. The tests
 * check what start-up brings back and what Shutdown writes to Korvel.ini and kvldpl.dat. They
 * check that a second Shutdown, or failing saves, change nothing further and that a player that
 * cannot be made aborts start-up. They also follow command lines, keys, presets, automix and song
 * edits through the started session.
 */
#include "core/session.h"
#include "config/preferencekeys.h"
#include "core/virtualkeys.h"
#include "engine/audiofixtures.h"
#include "platform/shiftstate.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Start-up and shutdown of a whole session, with fake players and no window.
class SessionTest : public SessionFixture {
protected:
  // Records what a person would see happen: the deck A lines while they change, and the
  // session's signals, in order.
  void Watch(Session& watched) {
    // controls is captured by reference in the lambda, so the lambda must not outlive the watched
    // session.
    ConsoleControls& controls = watched.Controls();
    QObject::connect(&controls, &ConsoleControls::deckLinesChanged, [&](int deck) {
      // Only deck A is recorded, as "song|artist", so two empty lines show as "|".
      if (deck == kDeckA) {
        seen << controls.SongLine(kDeckA) + "|" + controls.ArtistLine(kDeckA);
      }
    });
    QObject::connect(&watched, &Session::startUpBegan, [this] { seen << "began"; });
    QObject::connect(&watched, &Session::startUpFinished, [this] { seen << "finished"; });
    QObject::connect(&watched, &Session::otherWindowsClosing, [this] { seen << "windows"; });
    QObject::connect(&watched, &Session::ended,
                     [this](int code) { seen << QStringLiteral("ended %1").arg(code); });
  }

  Session& Started(const QString& commandLine = QString()) {
    Session& made = MakeSession(commandLine);
    Watch(made);
    made.BeginStartUp();
    // Both states end the wait, so a start-up that aborts, as with a missing player, returns at
    // once instead of running to the timeout; each caller checks which state it got.
    EXPECT_TRUE(WaitFor([&] { return made.IsStarted() || made.IsShutDown(); }));
    return made;
  }

  // Reads the ini file on disk under the Preferences group, so it sees only what was actually
  // saved there.
  QString Stored(const char* key) {
    return QSettings(dir.filePath("Korvel.ini"), QSettings::IniFormat)
        .value(QStringLiteral("Preferences/") + key)
        .toString();
  }

  // Filled by Watch in emission order: deck A line changes as "song|artist", and signal names such
  // as "began" or "ended 0".
  QStringList seen;
};

TEST_F(SessionTest, StartUpOnItsTickBringsBackPlayersSettingsAndThePlaylist) {
  store.Write(prefs::VolA, "4800");
  WriteTestFile(folders.defaultPlaylistPath, "/music/one.mp3\r\n/music/two.wav\r\n");
  Session& session = Started();

  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(QDir(folders.songDataFolder).exists());
  // Players are made in order: deck A, deck B, then the preset player at index 2.
  ASSERT_EQ(factory->made.size(), 3u);
  EXPECT_EQ(session.Decks()[kDeckA].DeckPlayer, factory->made[0]);
  EXPECT_EQ(session.Decks()[kDeckB].DeckPlayer, factory->made[1]);
  EXPECT_EQ(session.Decks().PresetPlayer, factory->made[2]);
  EXPECT_EQ(session.Decks()[kDeckA].VolumePosition(), 4800);
  const PlaylistModel& rows = session.Library().Playlist();
  EXPECT_EQ(rows.RowCount(), 2);
  // The loaded playlist comes up sorted ascending on the title column.
  EXPECT_EQ(rows.SortMarkerAt(PlaylistModel::ColTitle), PlaylistModel::AscendingMarker);
  // Every status text is shown in its turn, and all are gone at the end.
  EXPECT_EQ(seen, QStringList({"|", "|", "|", "began", "Initialazing...|",
                               "Initialazing...|Loading Server Players",
                               "Initialazing...|Loading UI Settings", "|Loading UI Settings", "|",
                               "finished"}));
}

TEST_F(SessionTest, ShutdownSavesSettingsAndPlaylistThenClosesThePlayersOnce) {
  Session& session = Started();
  session.Library().AddToPlayList("/music/b.mp3", kNoDeckLoad, ColumnFit::Later);
  // An empty result from TrySet means the value was set, as the later check of the stored VolB
  // shows.
  ASSERT_FALSE(session.Surface().TrySet(kDeckB, Control::Volume, 1234));
  session.Controls().SetVolumeLocked(true);
  // The pointers are copied before Shutdown so each player's destroyed signal can be counted.
  std::vector<FakeServerPlayer*> players = factory->made;
  int closed = 0;
  for (FakeServerPlayer* player : players) {
    QObject::connect(player, &QObject::destroyed, [&closed] { ++closed; });
  }
  // Clearing seen leaves only what the shutdown itself emits.
  seen.clear();
  session.Shutdown();
  // A second Shutdown must do nothing: seen gets no second "ended" and closed stays at 3.
  session.Shutdown();

  EXPECT_EQ(seen, QStringList({"windows", "ended 0"}));
  EXPECT_EQ(closed, 3);
  EXPECT_EQ(session.Decks()[kDeckA].DeckPlayer, nullptr);
  EXPECT_EQ(Stored("VolLock"), "1");
  EXPECT_EQ(Stored("VolB"), "1234");
  EXPECT_EQ(Stored("Player1TimeMode"), "0");
  // The playlist is saved as one path per line, each line ended by CRLF.
  EXPECT_EQ(ReadTestFile(folders.defaultPlaylistPath), QByteArray("/music/b.mp3\r\n"));
}

TEST_F(SessionTest, ShutdownGoesOnPastFailingSaves) {
  Session& session = Started();
  // Folders where the settings file and kvldpl.dat should be: every write of them fails.
  ASSERT_TRUE(QDir().mkpath(dir.filePath("Korvel.ini")));
  ASSERT_TRUE(QDir().mkpath(folders.defaultPlaylistPath));
  int closed = 0;
  for (FakeServerPlayer* player : factory->made) {
    QObject::connect(player, &QObject::destroyed, [&closed] { ++closed; });
  }
  session.Shutdown();
  EXPECT_TRUE(session.IsShutDown());
  EXPECT_EQ(closed, 3);
  // The session still ends with code 0 although neither save could be written.
  EXPECT_TRUE(seen.endsWith("ended 0"));
}

TEST_F(SessionTest, APlayerThatCannotBeMadeEndsTheSessionWithoutSavingAnything) {
  // The factory is told to give no instance for the Secondary role, which makes start-up fail.
  factory->SetOutcome(PlayerRole::Secondary, FakePlayerFactory::Outcome::NoInstance);
  Session& session = Started();
  EXPECT_TRUE(session.IsShutDown());
  EXPECT_FALSE(session.IsStarted());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Error Loading Secondary ServerPlayer");
  // An aborted start-up shows one message and ends the session with code 1.
  EXPECT_TRUE(seen.endsWith("ended 1"));
  // Shutdown after the aborted start-up writes neither the ini file nor the playlist.
  session.Shutdown();
  EXPECT_FALSE(QFile::exists(dir.filePath("Korvel.ini")));
  EXPECT_FALSE(QFile::exists(folders.defaultPlaylistPath));
}

TEST_F(SessionTest, ShutdownBeforeStartUpSavesNothingAndStartUpNeverRuns) {
  store.Write(prefs::VolA, "100");
  WriteTestFile(folders.defaultPlaylistPath, "/music/kept.mp3\r\n");
  Session& session = MakeSession();
  // Start-up runs later, on its tick. A Shutdown before it runs stops it for good: neither a
  // direct StartUp call nor handling the queued events afterwards makes any player.
  session.BeginStartUp();
  session.Shutdown();
  session.StartUp();
  QCoreApplication::processEvents();
  EXPECT_FALSE(session.IsStarted());
  EXPECT_TRUE(factory->made.empty());
  EXPECT_EQ(Stored("VolA"), "100");
  EXPECT_EQ(ReadTestFile(folders.defaultPlaylistPath), QByteArray("/music/kept.mp3\r\n"));
}

TEST_F(SessionTest, ACommandLineIsTakenAtStartUpAndFromLaterInstancesOnceStarted) {
  const QString first = WriteTestFile(dir.filePath("in/first.mp3"), "x");
  const QString later = WriteTestFile(dir.filePath("in/later.mp3"), "x");
  // The "/b" switch adds the file to the playlist at start-up and puts it onto deck B.
  Session& session = MakeSession("/b " + first);
  int raised = 0;
  QObject::connect(&session, &Session::raiseRequested, [&] { ++raised; });
  // Before start-up a handed-over line only brings the window forward.
  session.CommandLineReceived(later);
  EXPECT_EQ(session.Library().Playlist().RowCount(), 0);

  session.StartUp();
  ASSERT_EQ(session.Library().Playlist().RowCount(), 1);
  EXPECT_TRUE(factory->made[kDeckB]->Calls().contains("SetFileName " + first));
  session.CommandLineReceived(later);
  session.CommandLineReceived(QString());
  // All three handed-over lines raise the window, the early one and the empty one included; only
  // the non-empty line after start-up adds a row.
  EXPECT_EQ(raised, 3);
  ASSERT_EQ(session.Library().Playlist().RowCount(), 2);
  EXPECT_EQ(session.Songs().Find(2)->FilePath, later);
}

TEST_F(SessionTest, AutomixKeysAndPresetsRunInTheStartedSession) {
  const QString first = WriteTestFile(dir.filePath("in/first.mp3"), "x");
  const QString next = WriteTestFile(dir.filePath("in/next.mp3"), "x");
  const QString sample = WriteTestFile(dir.filePath("in/sample.wav"), "x");
  store.Write(prefs::Preset[0], sample);
  Session& session = Started("/a " + first);
  session.CommandLineReceived(next);
  FakeServerPlayer& deckA = *factory->made[kDeckA];
  // Deck A's song opens with a length of 20.
  deckA.CompleteOpen(20);

  // The automix tick runs on tmrTimer: with 14 s left the next row goes onto deck B.
  session.AutomixLogic().SetMode(PlayMode::Continue);
  // At 6 s of a 20 s song, 14 s are left, which lets the automix tick load the next row.
  deckA.RaiseTimer(6);
  // A 1 ms interval makes the automix tick come almost at once.
  session.ConsoleLogic().AutomixTimer().setInterval(1);
  EXPECT_TRUE(WaitFor([&] { return factory->made[kDeckB]->FileName() == next; }));

  // Keys that want a window ask through the session.
  QStringList asked;
  QObject::connect(&session, &Session::browserRequested, [&] { asked << "browser"; });
  QObject::connect(&session, &Session::mixerRequested, [&] { asked << "mixer"; });
  session.Keys().Form_KeyDown(vk::kF7, 0);
  session.Keys().Form_KeyDown(vk::kF5, 0);
  EXPECT_EQ(asked, QStringList({"browser", "mixer"}));

  // F9 plays the first preset, the sample stored in prefs::Preset[0], on the preset player.
  session.Keys().Form_KeyDown(vk::kF9, 0);
  FakeServerPlayer& presets = *factory->made[2];
  EXPECT_EQ(presets.FileName(), sample);
  presets.CompleteOpen(1);
  EXPECT_EQ(presets.State(), ServerPlayer::Running);
}

// The playlist's keys act on the library's selection: no window is needed for any of them.
TEST_F(SessionTest, PlaylistKeysMoveAndLoadTheLibrarysSelectionWithoutAWindow) {
  WriteTestFile(folders.defaultPlaylistPath,
                "/music/one.mp3\r\n/music/two.mp3\r\n/music/three.mp3\r\n");
  Session& session = Started();
  PlaylistModel& rows = session.Library().Playlist();
  KeyHandler& keys = session.Keys();
  QStringList asked;
  QObject::connect(&session, &Session::bannerRequested,
                   [&](const QString& title) { asked << "banner " + title; });
  QObject::connect(&session, &Session::propertiesRequested,
                   [&](const QString& key) { asked << "properties " + key; });

  rows.Select(RowKey(1));
  keys.Form_KeyDown(vk::kDown, 0);
  EXPECT_EQ(rows.SelectedKey(), RowKey(2));
  keys.Form_KeyDown('T', ShiftBit | CtrlBit);  // after "Two", round to "Three"
  EXPECT_EQ(rows.SelectedKey(), RowKey(3));
  keys.Form_KeyDown(vk::kUp, 0);
  EXPECT_EQ(rows.SelectedKey(), RowKey(2));

  keys.Form_KeyDown(vk::k1, 0);
  EXPECT_EQ(factory->made[kDeckA]->FileName(), "/music/two.mp3");
  rows.Select(RowKey(3));
  keys.Form_KeyDown(vk::k2, 0);
  EXPECT_EQ(factory->made[kDeckB]->FileName(), "/music/three.mp3");
  rows.Select(RowKey(1));
  keys.Form_KeyDown(vk::kLeftOfOne, 0);  // neither deck is on air: deck A takes it
  EXPECT_EQ(factory->made[kDeckA]->FileName(), "/music/one.mp3");
  EXPECT_EQ(rows.SelectedKey(), RowKey(1));  // a load selects its row
  // Alt+Return asks for the properties of the selected row, which the load of key ` left at
  // RowKey(1).
  keys.Form_KeyDown(vk::kReturn, AltBit);

  // Only the three selection moves ask for a banner, each with the new row's title; the loads ask
  // for none.
  EXPECT_EQ(asked,
            QStringList({"banner Two", "banner Three", "banner Two", "properties " + RowKey(1)}));
}

TEST_F(SessionTest, RefreshSongOnDecksShowsAnEditedSongOnEveryDeckHoldingItAndNoOther) {
  WriteTestFile(folders.defaultPlaylistPath, "/music/one.mp3\r\n/music/two.mp3\r\n");
  Session& session = Started();
  DeckTransport& transport = session.ConsoleLogic().Transport();
  transport.LoadSong(RowKey(1), kDeckA, DeckLoad::SongAndFile);
  transport.LoadSong(RowKey(1), kDeckB, DeckLoad::SongAndFile);
  // Deck A's player calls are counted now, so the test can show the refresh makes no new player
  // call.
  const int loadsA = static_cast<int>(factory->made[0]->Calls().size());
  session.Songs().Find(1)->Title = "Edited";
  // Song 2 is on no deck, so refreshing it must leave both decks on "Edited".
  session.Songs().Find(2)->Title = "Other";

  session.RefreshSongOnDecks(1);
  session.RefreshSongOnDecks(2);
  EXPECT_EQ(session.Controls().SongLine(kDeckA), "Edited");
  EXPECT_EQ(session.Controls().SongLine(kDeckB), "Edited");
  EXPECT_EQ(factory->made[0]->Calls().size(), loadsA);  // playback left alone
}

// A song loaded onto a deck at once, before its tags are read, shows them when they arrive; the
// playlist's selection and the deck's player are left alone, and the columns fitted once more.
TEST_F(SessionTest, ADeckShowsItsSongsTagsWhenTheyArrive) {
  // Makes a short silent mp3 whose tags differ from the "artist - title" parts of its file name.
  const QString tagged = fixtures::Ffmpeg(
      "file artist - file title.mp3",
      {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", "0.1", "-c:a", "libmp3lame",
       "-metadata", "title=Tagged Title", "-metadata", "artist=Tagged Artist"});
  ASSERT_FALSE(tagged.isEmpty());
  Session& session = Started();
  session.Library().AddToPlayList("/music/other.wav", kNoDeckLoad, ColumnFit::Now);
  session.Library().AddFileList({tagged}, kDeckB);
  // Until the tags are read, the deck shows the title and artist taken from the file name, with
  // each word capitalised.
  EXPECT_EQ(session.Controls().SongLine(kDeckB), "File Title");
  EXPECT_EQ(session.Controls().ArtistLine(kDeckB), "File Artist");
  session.Library().Playlist().Select(RowKey(1));
  // Taken after row 1 is selected, so the checks after the tags arrive can show that neither the
  // selection nor deck B's player was touched.
  const size_t playerCalls = factory->made[1]->Calls().size();

  ASSERT_TRUE(WaitFor([&] { return session.Controls().SongLine(kDeckB) == "Tagged Title"; }));
  EXPECT_EQ(session.Controls().ArtistLine(kDeckB), "Tagged Artist");
  // The third line shows the file's folder, ending in a slash.
  EXPECT_EQ(session.Controls().ThirdLine(kDeckB), QFileInfo(tagged).path() + "/");
  EXPECT_EQ(session.Library().Playlist().SelectedKey(), RowKey(1));
  EXPECT_EQ(factory->made[1]->Calls().size(), playerCalls);
}

TEST_F(SessionTest, ThePreviewPlayerIsMadeByTheSessionsFactory) {
  Session& session = Started();
  // The preview player comes from the same factory, so it is the last player in made.
  const PlayerCreation preview = session.CreatePreviewPlayer();
  ASSERT_NE(preview.player, nullptr);
  EXPECT_EQ(factory->made.back(), preview.player.get());
}

}  // namespace
