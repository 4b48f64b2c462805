#include "config/preferencekeys.h"
#include "core/session.h"
#include "core/virtualkeys.h"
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

// F8 over a whole session with fake players: what the DJ plays goes into the cue sheet.
class SetRecordingTest : public SessionFixture {
protected:
  Session& Started() {
    factory->masterFeed = feed;
    store.Write(prefs::RecordFormat, "flac24");
    WriteTestFile(folders.defaultPlaylistPath,
                  "/music/Ann - First.mp3\r\n/music/Bob - Second.mp3\r\n");
    Session& made = MakeSession();
    made.BeginStartUp();
    EXPECT_TRUE(WaitFor([&] { return made.IsStarted(); }));
    made.Recording().SetClock([] { return QDateTime(QDate(2026, 5, 17), QTime(21, 4, 9)); });
    QObject::connect(&made.Recording(), &SetRecording::recordingChanged,
                     [this](bool on) { lamp << (on ? "lit" : "unlit"); });
    return made;
  }
  // Loads the song of the row onto the deck and starts it, as the keys 1/2 and X/M do.
  void PlaySong(Session& session, int row, int deck) {
    session.Library().Playlist().Select(RowKey(row));
    session.Keys().Form_KeyDown(deck == kDeckA ? vk::k1 : vk::k2, 0);
    factory->made[deck]->CompleteOpen(300);
    session.Keys().Form_KeyDown(deck == kDeckA ? 'X' : 'M', 0);
  }
  QString Folder() const { return folders.recordingsFolder; }
  QString CueSheetText() const {
    return QString::fromUtf8(ReadTestFile(Folder() + "/" + kRecording + ".cue"));
  }

  std::shared_ptr<HandRecordFeed> feed = std::make_shared<HandRecordFeed>();
  QStringList lamp;
};

TEST_F(SetRecordingTest, F8RecordsTheSetWithTheSongsStartedOnTheDecks) {
  Session& session = Started();
  PlaySong(session, 1, kDeckA);  // plays before the recording: the first track, from 0

  session.Keys().Form_KeyDown(vk::kF8, 0);
  ASSERT_TRUE(session.Recording().IsRecording());
  EXPECT_TRUE(feed->Attached());
  feed->PlayInTime(48000 * 3);
  ASSERT_TRUE(WaitFor([&] { return session.Recording().TimeText() == "00:00:03"; }));
  PlaySong(session, 2, kDeckB);
  ASSERT_TRUE(WaitFor([&] { return CueSheetText().contains("TRACK 02"); }));
  feed->PlayInTime(4800);
  session.Keys().Form_KeyDown(vk::kF8, 0);

  EXPECT_FALSE(session.Recording().IsRecording());
  EXPECT_FALSE(feed->Attached());
  EXPECT_EQ(lamp, QStringList({"lit", "unlit"}));
  EXPECT_EQ(session.Recording().TimeText(), "00:00:00");
  EXPECT_EQ(session.Recording().LastPath(), Folder() + "/" + kRecording + ".flac");
  SF_INFO info{};
  SNDFILE* file =
      sf_open(session.Recording().LastPath().toLocal8Bit().constData(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.frames, 48000 * 3 + 4800);
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24);
  const QString cue = CueSheetText();
  EXPECT_TRUE(cue.contains("TITLE \"First\"\r\n    PERFORMER \"Ann\"\r\n    INDEX 01 00:00:00"))
      << cue.toStdString();
  EXPECT_TRUE(cue.contains("TITLE \"Second\"\r\n    PERFORMER \"Bob\"\r\n    INDEX 01 00:03:00"))
      << cue.toStdString();
  EXPECT_EQ(session.Notices().Text(SaveNotices::Recording), QString());
}

TEST_F(SetRecordingTest, ShutdownFinishesARecordingUnderWay) {
  Session& session = Started();
  session.Keys().Form_KeyDown(vk::kF8, 0);
  feed->PlayInTime(48000);
  session.Shutdown();

  EXPECT_FALSE(feed->Attached());
  SF_INFO info{};
  SNDFILE* file =
      sf_open(session.Recording().LastPath().toLocal8Bit().constData(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  sf_close(file);
  EXPECT_EQ(info.frames, 48000);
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
  EXPECT_EQ(session.Notices().Text(SaveNotices::Recording),
            "The recording could not be saved: " + QString::fromLocal8Bit(std::strerror(ENOSPC)) +
                "; the recording stopped there and keeps what was recorded until then\nFile: " +
                Folder() + "/" + kRecording + ".flac");
}

}  // namespace
