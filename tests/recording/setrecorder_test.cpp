#include "recording/setrecorder.h"
#include "engine/audiofixtures.h"
#include "engine/enginerecordfeed.h"
#include "engine/enginetesting.h"
#include "platform/recordfeed.h"
#include "recording/cuesheet.h"
#include "support/fulldisk.h"
#include "support/handrecordfeed.h"
#include "support/testfiles.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sndfile.h>

#include <unistd.h>
#include <cerrno>
#include <cmath>

namespace {

const QDateTime kStartedAt(QDate(2026, 5, 17), QTime(21, 4, 9));

using HandFeed = HandRecordFeed;

struct Decoded {
  SF_INFO info{};
  std::vector<float> stereo;
};

// The file as a player would read it; no frames when libsndfile cannot open it.
Decoded Decode(const QString& path) {
  Decoded decoded;
  SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &decoded.info);
  if (!file) {
    ADD_FAILURE() << path.toStdString() << ": " << sf_strerror(nullptr);
    return decoded;
  }
  std::vector<float> chunk(8192);
  for (sf_count_t got; (got = sf_readf_float(file, chunk.data(), 4096)) > 0;) {
    decoded.stereo.insert(decoded.stereo.end(), chunk.begin(), chunk.begin() + got * 2);
  }
  sf_close(file);
  return decoded;
}

class RecorderTest : public ::testing::Test {
protected:
  QTemporaryDir home_;
  QString Folder() const { return home_.filePath("Music/Korvel Recordings"); }
};

struct FormatCase {
  RecordingFormat format;
  int majorFormat;
  int subFormat;
  const char* extension;
  const char* name;
};

class RecorderFormatTest : public RecorderTest, public ::testing::WithParamInterface<FormatCase> {};

// The master of an offline engine playing a 1 kHz tone goes whole into the file: the tone at
// its frequency and level, and exactly the frames rendered while recording.
TEST_P(RecorderFormatTest, RecordsTheMasterOfARenderedTone) {
  OfflineEngine offline;
  const QString tone = fixtures::Sine(1000, 4);
  auto player = offline.Open(tone);
  player->SetVolume(0);
  ASSERT_TRUE(player->Run());
  offline.Render(4800);  // the start's ramp lies before the recording

  SetRecorder recorder(std::make_shared<EngineRecordFeed>(offline.engine));
  ASSERT_EQ(recorder.Start(Folder(), GetParam().format, kStartedAt), QString());
  const std::vector<float> heard = offline.Render(96000);
  const std::optional<RecordingEnd> end = recorder.Stop();

  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->error, QString());
  EXPECT_EQ(end->audioPath,
            Folder() + "/Korvel 2026-05-17 21-04-09." + QString(GetParam().extension));
  EXPECT_DOUBLE_EQ(end->seconds, 2.0);
  const Decoded decoded = Decode(end->audioPath);
  EXPECT_EQ(decoded.info.format & SF_FORMAT_TYPEMASK, GetParam().majorFormat);
  EXPECT_EQ(decoded.info.format & SF_FORMAT_SUBMASK, GetParam().subFormat);
  EXPECT_EQ(decoded.info.samplerate, 48000);
  ASSERT_EQ(decoded.stereo.size(), heard.size());
  const std::vector<float> left = LeftOf(decoded.stereo);
  EXPECT_NEAR(FrequencyHz(left, 48000), 1000, 0.5);
  EXPECT_NEAR(Rms(left), Rms(LeftOf(heard)), 0.001);
  EXPECT_TRUE(QFileInfo::exists(end->cuePath));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RecorderFormatTest,
    ::testing::Values(
        FormatCase{RecordingFormat::Flac16, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, "flac", "Flac16"},
        FormatCase{RecordingFormat::Flac24, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, "flac", "Flac24"},
        FormatCase{RecordingFormat::Wav, SF_FORMAT_RF64, SF_FORMAT_PCM_24, "wav", "Rf64Wav"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, CueSheetListsTheSongsStartedWithTheirTimes) {
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed);
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  recorder.SongStarted("Ann \"A\" Artist", "First");
  feed->PlayInTime(48000 * 12 + 48000 / 2);  // 12 and a half seconds
  recorder.SongStarted(QString::fromUtf8("Zoë"), "Second\nLine");
  feed->PlayInTime(4800);
  const std::optional<RecordingEnd> end = recorder.Stop();
  ASSERT_TRUE(end.has_value());

  EXPECT_EQ(end->cuePath, Folder() + "/Korvel 2026-05-17 21-04-09.cue");
  EXPECT_EQ(ReadTestFile(end->cuePath).toStdString(),
            std::string("REM COMMENT \"Recorded with Korvel\"\r\n"
                        "TITLE \"Korvel 2026-05-17 21-04-09\"\r\n"
                        "FILE \"Korvel 2026-05-17 21-04-09.flac\" FLAC\r\n"
                        "  TRACK 01 AUDIO\r\n"
                        "    TITLE \"First\"\r\n"
                        "    PERFORMER \"Ann 'A' Artist\"\r\n"
                        "    INDEX 01 00:00:00\r\n"
                        "  TRACK 02 AUDIO\r\n"
                        "    TITLE \"Second Line\"\r\n"
                        "    PERFORMER \"Zoë\"\r\n"
                        "    INDEX 01 00:12:37\r\n"));
  EXPECT_EQ(end->lostFrames, 0u);
}

TEST(CueSheetTest, TimesAreMinutesSecondsAndSeventyFifths) {
  const struct {
    std::uint64_t frames;
    int sampleRate;
    const char* text;
  } cases[] = {
      {0, 48000, "00:00:00"},
      {639, 48000, "00:00:00"},  // under one seventy-fifth
      {640, 48000, "00:00:01"},  // one seventy-fifth
      {44100 * 59 + 44099, 44100, "00:59:74"},
      {48000ULL * 3600 * 2, 48000, "120:00:00"},  // minutes past 99 in a long set
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CueSheet::CueTime(c.frames, c.sampleRate), c.text) << c.frames;
  }
}

// Sound the stalled writer could not take is counted, written as silence so later times stay
// true, and noted in the cue sheet; recording goes on after it.
TEST_F(RecorderTest, RingOverflowIsCountedAndNotedNotFatal) {
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed);
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  recorder.SongStarted("A", "Before");
  // One hand-over of three rings' worth: the ring takes one, whatever the writer does meanwhile.
  feed->Play(SetRecorder::kRingFrames * 3);
  EXPECT_EQ(recorder.LostFrames(), 2u * SetRecorder::kRingFrames);
  feed->PlayInTime(48000);
  recorder.SongStarted("B", "After");
  feed->PlayInTime(48000);
  EXPECT_FALSE(recorder.WriterFailed());
  const std::optional<RecordingEnd> end = recorder.Stop();
  ASSERT_TRUE(end.has_value());

  EXPECT_EQ(end->error, QString());
  EXPECT_EQ(end->lostFrames, 2u * SetRecorder::kRingFrames);
  const std::uint64_t streamFrames = SetRecorder::kRingFrames * 3 + 96000;
  EXPECT_EQ(Decode(end->audioPath).stereo.size(), streamFrames * 2);
  const QString cue = QString::fromUtf8(ReadTestFile(end->cuePath));
  // The gap starts after the ring's worth that was taken: 262144 frames are 5.46 s.
  EXPECT_TRUE(cue.contains("REM GAP 00:05:34 10.923 SECONDS LOST\r\n  TRACK 02"))
      << cue.toStdString();
  EXPECT_TRUE(cue.contains("INDEX 01 00:17:28")) << cue.toStdString();  // 786432 frames later
}

// A full disk in the middle of a recording stops the writing; the file keeps what was written
// before, whole, and says why.
TEST_F(RecorderTest, WriterFailingMidwayLeavesAValidShorterFile) {
  fulldisk::bytesLeft = 200000;
  const FileWriteCalls fullDisk{&fulldisk::Write, &::fsync, &::rename};
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed, fullDisk);
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  for (int second = 0; second < 20 && !recorder.WriterFailed(); ++second) {
    feed->Play(48000);
    WaitFor([&] { return recorder.WriterFailed(); }, 100);
  }
  ASSERT_TRUE(recorder.WriterFailed());
  const std::optional<RecordingEnd> end = recorder.Stop();
  ASSERT_TRUE(end.has_value());

  EXPECT_EQ(end->error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
  EXPECT_LE(QFileInfo(end->audioPath).size(), 200000);
  const Decoded decoded = Decode(end->audioPath);
  EXPECT_GT(decoded.stereo.size(), 0u);
  EXPECT_LT(decoded.stereo.size() / 2, 48000u * 20);
  EXPECT_NEAR(Rms(LeftOf(decoded.stereo)), 0.25 / std::sqrt(2.0), 0.01);
}

TEST_F(RecorderTest, ARecordingBegunInTheSameSecondTakesTheNextFreeName) {
  const QString taken = WriteTestFile(Folder() + "/Korvel 2026-05-17 21-04-09.flac", "kept");
  WriteTestFile(Folder() + "/Korvel 2026-05-17 21-04-09 (2).cue", "kept too");
  SetRecorder recorder(std::make_shared<HandFeed>());
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  EXPECT_EQ(recorder.AudioPath(), Folder() + "/Korvel 2026-05-17 21-04-09 (3).flac");
  recorder.Stop();
  EXPECT_EQ(ReadTestFile(taken), "kept");
  EXPECT_EQ(ReadTestFile(Folder() + "/Korvel 2026-05-17 21-04-09 (2).cue"), "kept too");
}

TEST_F(RecorderTest, AFolderThatCannotBeMadeIsToldAndNothingRecords) {
  WriteTestFile(home_.filePath("Music"), "a file where the folder would be");
  SetRecorder recorder(std::make_shared<HandFeed>());
  EXPECT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt),
            "The folder " + Folder() + " could not be made");
  EXPECT_FALSE(recorder.IsRecording());
}

}  // namespace
