#include "config/preferencekeys.h"
#include "core/controlsurface.h"
#include "core/session.h"
#include "core/virtualkeys.h"
#include "recording/setrecorder.h"
#include "support/fakemixerdevice.h"
#include "support/fulldisk.h"
#include "support/handrecordfeed.h"
#include "support/sessionfixture.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <sndfile.h>

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

const QString kRecording = "Korvel 2026-05-17 21-04-09";
// The players' own mixer's lines the decks play on.
constexpr std::int32_t kDeckALine = 2;
constexpr std::int32_t kDeckBLine = 3;

// F8 over a whole session with fake players: what the room hears goes into the cue sheet.
class SetRecordingTest : public SessionFixture {
protected:
  // The session goes first: it may still tell of a recording it finishes.
  ~SetRecordingTest() override { session.reset(); }

  Session& Started() {
    factory->masterFeed = feed;
    factory->ownMixer = mixer;
    mixer->lines = {{"Master", 1}, {"Deck A", kDeckALine}, {"Deck B", kDeckBLine}};
    store.Write(prefs::RecordFormat, "flac24");
    WriteTestFile(
        folders.defaultPlaylistPath,
        "/music/Ann - First.mp3\r\n/music/Bob - Second.mp3\r\n/music/Cid - Third.mp3\r\n");
    Session& made = MakeSession();
    made.BeginStartUp();
    EXPECT_TRUE(WaitFor([&] { return made.IsStarted(); }));
    made.Recording().SetClock([] { return QDateTime(QDate(2026, 5, 17), QTime(21, 4, 9)); });
    QObject::connect(&made.Recording(), &SetRecording::recordingChanged,
                     [this](bool on) { lamp << (on ? "lit" : "unlit"); });
    QObject::connect(&made.Notices(), &SaveNotices::noticeChanged, [this](int kind, QString text) {
      if (kind == SaveNotices::Recording) {
        notices << text;
      }
    });
    return made;
  }
  // Loads the song of the row onto the deck, as the keys 1 and 2 do.
  void LoadSong(Session& session, int row, int deck) {
    session.Library().Playlist().Select(RowKey(row));
    session.Keys().Form_KeyDown(deck == kDeckA ? vk::k1 : vk::k2, 0);
    factory->made[deck]->CompleteOpen(300);
  }
  // Runs or pauses the deck, as X and M do.
  void PlayButton(Session& session, int deck) {
    session.Keys().Form_KeyDown(deck == kDeckA ? 'X' : 'M', 0);
  }
  void PlaySong(Session& session, int row, int deck) {
    LoadSong(session, row, deck);
    PlayButton(session, deck);
  }
  void Set(Session& session, int deck, Control control, double value) {
    EXPECT_EQ(session.Surface().TrySet(deck, control, value), std::nullopt);
  }
  // The deck's line on the players' own mixer, moved by the mixer panel's second strip.
  void MoveLine(Session& session, std::int32_t line, double level) {
    session.Mixer().Strip(1).SetMixerId("0");
    ASSERT_TRUE(session.Mixer().Strip(1).SetSelectedId(line));
    ASSERT_TRUE(session.Mixer().SetLevel(1, level));
  }
  // The recording's end is told once its writer has finished the file.
  void WaitForTheEnd(const QString& saved) {
    ASSERT_TRUE(WaitFor([&] { return notices.contains(saved); }))
        << notices.join('|').toStdString();
  }
  QString Folder() const { return folders.recordingsFolder; }
  QString AudioPath() const { return Folder() + "/" + kRecording + ".flac"; }
  QString Saved(const QString& time) const {
    return "The recording is saved (" + time + ")\nFile: " + AudioPath();
  }
  QString CueSheetText() const {
    return QString::fromUtf8(ReadTestFile(Folder() + "/" + kRecording + ".cue"));
  }

  std::shared_ptr<HandRecordFeed> feed = std::make_shared<HandRecordFeed>();
  std::shared_ptr<FakeMixerDevice> mixer = std::make_shared<FakeMixerDevice>();
  QStringList lamp;
  QStringList notices;
};

sf_count_t DecodedFrames(const QString& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path.toStdString();
  if (file) {
    sf_close(file);
  }
  return info.frames;
}

TEST_F(SetRecordingTest, F8RecordsTheSetWithTheSongsHeard) {
  Session& session = Started();
  PlaySong(session, 1, kDeckA);  // plays before the recording: the first track, from 0

  session.Keys().Form_KeyDown(vk::kF8, 0);
  ASSERT_TRUE(session.Recording().IsRecording());
  EXPECT_TRUE(feed->Attached());
  feed->PlayInTime(48000 * 3);
  ASSERT_TRUE(WaitFor([&] { return session.Recording().TimeText().startsWith("00:00:03"); }));
  PlaySong(session, 2, kDeckB);
  ASSERT_TRUE(WaitFor([&] { return CueSheetText().contains("TRACK 02"); }));
  feed->PlayInTime(4800);
  session.Keys().Form_KeyDown(vk::kF8, 0);

  EXPECT_FALSE(session.Recording().IsRecording());
  EXPECT_FALSE(feed->Attached());
  EXPECT_EQ(lamp, QStringList({"lit", "unlit"}));
  EXPECT_EQ(session.Recording().TimeText(), "00:00:00");
  EXPECT_EQ(session.Recording().LastPath(), AudioPath());
  WaitForTheEnd(Saved("00:00:03"));
  EXPECT_EQ(DecodedFrames(AudioPath()), 48000 * 3 + 4800);
  const QString cue = CueSheetText();
  EXPECT_TRUE(cue.contains("TITLE \"First\"\r\n    PERFORMER \"Ann\"\r\n    INDEX 01 00:00:00"))
      << cue.toStdString();
  EXPECT_TRUE(cue.contains("TITLE \"Second\"\r\n    PERFORMER \"Bob\"\r\n    INDEX 01 00:03:00"))
      << cue.toStdString();
}

// A key held down repeats; the recording switches once per press all the same.
TEST_F(SetRecordingTest, AHeldF8SwitchesTheRecordingOnce) {
  Session& session = Started();
  session.Keys().Form_KeyDown(vk::kF8, 0);
  for (int repeat = 0; repeat < 5; ++repeat) {
    session.Keys().Form_KeyDown(vk::kF8, 0, KeyHandler::KeyPress::Repeat);
  }
  EXPECT_TRUE(session.Recording().IsRecording());
  EXPECT_EQ(lamp, QStringList({"lit"}));
}

// A track starts when its song is first heard in the room, at that moment of the recording: its
// deck running, the deck's volume up and not muted, and the deck's line up. A song listened to
// with the volume down and taken off is none; a song paused and run on stays one track; a song
// that played before the recording and runs on after it is one.
TEST_F(SetRecordingTest, TheCueSheetListsWhatTheRoomHeardFromWhenItHeardIt) {
  Session& session = Started();
  PlaySong(session, 1, kDeckA);
  PlayButton(session, kDeckA);  // paused before the recording
  session.Keys().Form_KeyDown(vk::kF8, 0);
  feed->PlayInTime(48000);
  PlayButton(session, kDeckA);  // First, on again at 1 s

  LoadSong(session, 2, kDeckB);
  Set(session, kDeckB, Control::Volume, 0);
  PlayButton(session, kDeckB);  // Second, in the headphones only
  feed->PlayInTime(48000);
  PlayButton(session, kDeckB);
  LoadSong(session, 3, kDeckB);  // Second is taken off unheard
  Set(session, kDeckB, Control::Mute, 1);
  MoveLine(session, kDeckBLine, 0);
  PlayButton(session, kDeckB);
  feed->PlayInTime(48000);
  Set(session, kDeckB, Control::Mute, 0);  // 3 s: still silent on its line
  feed->PlayInTime(48000);
  MoveLine(session, kDeckBLine, 0.8);  // Third, heard at 4 s
  feed->PlayInTime(48000);
  PlayButton(session, kDeckA);
  feed->PlayInTime(48000);
  PlayButton(session, kDeckA);  // First runs on after a pause
  feed->PlayInTime(4800);
  session.Keys().Form_KeyDown(vk::kF8, 0);
  WaitForTheEnd(Saved("00:00:06"));

  const QString cue = CueSheetText();
  EXPECT_EQ(cue.count("TRACK"), 2) << cue.toStdString();
  EXPECT_FALSE(cue.contains("Second")) << cue.toStdString();
  EXPECT_TRUE(
      cue.contains("  TRACK 01 AUDIO\r\n    TITLE \"First\"\r\n    PERFORMER \"Ann\"\r\n"
                   "    INDEX 01 00:01:00\r\n"
                   "  TRACK 02 AUDIO\r\n    TITLE \"Third\"\r\n    PERFORMER \"Cid\"\r\n"
                   "    INDEX 01 00:04:00\r\n"))
      << cue.toStdString();
}

TEST_F(SetRecordingTest, ShutdownFinishesARecordingUnderWay) {
  Session& session = Started();
  session.Keys().Form_KeyDown(vk::kF8, 0);
  feed->PlayInTime(48000);
  session.Shutdown();

  EXPECT_FALSE(feed->Attached());
  EXPECT_EQ(DecodedFrames(session.Recording().LastPath()), 48000);
  EXPECT_TRUE(QFileInfo::exists(Folder() + "/" + kRecording + ".cue"));
}

TEST_F(SetRecordingTest, AFullDiskStopsTheRecordingWithANotice) {
  Session& session = Started();
  fulldisk::bytesLeft = 100000;
  session.Recording().SetFeed(feed, {&fulldisk::Write, &::fsync, &::rename});
  session.Keys().Form_KeyDown(vk::kF8, 0);
  for (int second = 0; second < 10 && session.Recording().IsRecording(); ++second) {
    feed->Play(48000);
    WaitFor([&] { return !session.Recording().IsRecording(); }, 200);
  }

  EXPECT_FALSE(session.Recording().IsRecording());
  EXPECT_EQ(lamp, QStringList({"lit", "unlit"}));
  WaitForTheEnd(
      "The recording could not be saved: " + QString::fromLocal8Bit(std::strerror(ENOSPC)) +
      "; the recording stopped there and keeps what was recorded until then\nFile: " + AudioPath());
}

// The record button tells how long the disk can go on recording, and a recording with no room
// for a minute does not start.
TEST_F(SetRecordingTest, TheRoomLeftIsShownAndARecordingNeedsAMinuteOfIt) {
  Session& session = Started();
  session.Recording().SetFeed(feed, SystemFileWriteCalls(),
                              [](const QString&) { return std::optional<std::uint64_t>(1000000); });
  session.Keys().Form_KeyDown(vk::kF8, 0);
  EXPECT_FALSE(session.Recording().IsRecording());
  EXPECT_EQ(
      notices,
      QStringList({"The recording could not start: The disk of " + Folder() +
                   " has no room for a minute of recording (1 MB free)\nFolder: " + Folder()}));

  const struct {
    std::uint64_t freeBytes;
    const char* text;
  } cases[] = {
      {288000ULL * 3600 * 41 + 288000ULL * 1800, "00:00:00 · 41 h free"},  // 24-bit FLAC
      {288000ULL * 60 * 35, "00:00:00 · 35 min free"},
  };
  for (const auto& c : cases) {
    const std::uint64_t freeBytes = c.freeBytes;
    session.Recording().SetFeed(feed, SystemFileWriteCalls(), [freeBytes](const QString&) {
      return std::optional<std::uint64_t>(freeBytes);
    });
    session.Keys().Form_KeyDown(vk::kF8, 0);
    EXPECT_EQ(session.Recording().TimeText(), QString::fromUtf8(c.text));
    session.Recording().Stop();
  }
}

// Sound lost to a disk that did not keep up is told once while the recording goes on, and again
// when it is saved.
TEST_F(SetRecordingTest, LostSoundIsToldOnce) {
  Session& session = Started();
  session.Keys().Form_KeyDown(vk::kF8, 0);
  const QString lost =
      "The recording lost sound: the disk did not keep up. It goes on, with silence where sound "
      "was lost, marked REM GAP in its cue sheet.\nFile: " +
      AudioPath();
  for (int overflow = 0; overflow < 2; ++overflow) {
    feed->Play(SetRecorder::kRingFrames * 2);
    ASSERT_TRUE(WaitFor([&] { return notices.contains(lost); }));
    feed->PlayInTime(48000);
  }
  EXPECT_EQ(notices, QStringList({lost}));
  session.Keys().Form_KeyDown(vk::kF8, 0);

  WaitForTheEnd(
      "The recording is saved (00:00:23); it lost sound where the disk did not keep "
      "up, marked REM GAP in its cue sheet\nFile: " +
      AudioPath());
  EXPECT_EQ(CueSheetText().count("REM GAP"), 2);
}

}  // namespace
