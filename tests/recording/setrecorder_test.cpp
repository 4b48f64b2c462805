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
#include <QtEndian>

#include <sndfile.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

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

// The frames a WAV file's header claims, as players that trust it read them (the length of its
// data chunk); nothing for a file that is not plain WAV.
std::optional<std::uint64_t> WaveHeaderFrames(const QString& path) {
  const QByteArray bytes = ReadTestFile(path);
  if (!bytes.startsWith("RIFF")) {
    return std::nullopt;
  }
  const auto number = [&](qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(bytes.constData()) + at);
  };
  for (qsizetype chunk = 12; chunk + 8 <= bytes.size(); chunk += 8 + number(chunk + 4)) {
    if (bytes.mid(chunk, 4) == "data") {
      return number(chunk + 4) / (2 * 3);
    }
  }
  return std::nullopt;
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
        // A plain WAV file while it is under 4 GB, which every player reads.
        FormatCase{RecordingFormat::Wav, SF_FORMAT_WAVEX, SF_FORMAT_PCM_24, "wav", "Wav"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST_F(RecorderTest, CueSheetListsTheSongsHeardWithTheirTimes) {
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed);
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  recorder.SongHeard("Ann \"A\" Artist", "First");
  feed->PlayInTime(48000 * 12 + 48000 / 2);  // 12 and a half seconds
  recorder.SongHeard(QString::fromUtf8("Zoë"), "Second\nLine");
  feed->PlayInTime(4800);
  const std::optional<RecordingEnd> end = recorder.Stop();
  ASSERT_TRUE(end.has_value());

  EXPECT_EQ(end->cuePath, Folder() + "/Korvel 2026-05-17 21-04-09.cue");
  EXPECT_EQ(ReadTestFile(end->cuePath).toStdString(),
            std::string("REM COMMENT \"Recorded with Korvel\"\r\n"
                        "TITLE \"Korvel 2026-05-17 21-04-09\"\r\n"
                        "FILE \"Korvel 2026-05-17 21-04-09.flac\" WAVE\r\n"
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
  recorder.SongHeard("A", "Before");
  // One hand-over of three rings' worth: the ring takes one, whatever the writer does meanwhile.
  feed->Play(SetRecorder::kRingFrames * 3);
  EXPECT_EQ(recorder.LostFrames(), 2u * SetRecorder::kRingFrames);
  feed->PlayInTime(48000);
  recorder.SongHeard("B", "After");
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

class RecorderFileTest : public RecorderTest,
                         public ::testing::WithParamInterface<RecordingFormat> {};

// A full disk in the middle of a recording stops the writing; the file keeps what was written
// before, whole, with its length in its header, and says why.
TEST_P(RecorderFileTest, WriterFailingMidwayLeavesAValidShorterFile) {
  fulldisk::bytesLeft = 200000;
  const FileWriteCalls fullDisk{&fulldisk::Write, &::fsync, &::rename};
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed, fullDisk);
  ASSERT_EQ(recorder.Start(Folder(), GetParam(), kStartedAt), QString());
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
  EXPECT_GT(decoded.stereo.size(), 48000u);  // more than half a second
  if (GetParam() == RecordingFormat::Wav) {
    EXPECT_EQ(WaveHeaderFrames(end->audioPath), decoded.stereo.size() / 2);
  }
  EXPECT_LT(decoded.stereo.size() / 2, 48000u * 20);
  EXPECT_NEAR(Rms(LeftOf(decoded.stereo)), 0.25 / std::sqrt(2.0), 0.01);
}

// Records five seconds of the hand feed in a process of its own, tells `ready` once the writer
// has taken them, and waits to be killed.
[[noreturn]] void RecordUntilKilled(const QString& folder, RecordingFormat format, int ready) {
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed);
  if (!recorder.Start(folder, format, kStartedAt).isEmpty()) {
    ::_exit(1);
  }
  // No event loop here: the process shares the parent's.
  for (int second = 0; second < 5; ++second) {
    feed->Play(48000);
    while (recorder.FramesWaiting() > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  (void)!::write(ready, "r", 1);
  for (;;) {
    ::pause();
  }
}

// A recording whose process is killed (a crash, a kill, a power cut) plays up to its last
// second: the header is kept up to date while recording, not only when the file is finished.
TEST_P(RecorderFileTest, ARecordingKilledMidwayPlaysUpToItsLastSecond) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    RecordUntilKilled(Folder(), GetParam(), ready[1]);
  }
  ::close(ready[1]);
  pollfd waitForReady{ready[0], POLLIN, 0};
  const bool recorded = ::poll(&waitForReady, 1, 30000) == 1;
  char byte = 0;
  const bool told = recorded && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(told) << "the recording process did not record";

  const QString path = Folder() + "/Korvel 2026-05-17 21-04-09." + RecordingExtension(GetParam());
  const Decoded decoded = Decode(path);
  EXPECT_GE(decoded.stereo.size() / 2, 48000u * 4);
  if (GetParam() == RecordingFormat::Wav) {
    EXPECT_GE(WaveHeaderFrames(path).value_or(0), 48000u * 4);
  }
  EXPECT_NEAR(Rms(LeftOf(decoded.stereo)), 0.25 / std::sqrt(2.0), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecorderFileTest,
                         ::testing::Values(RecordingFormat::Flac16, RecordingFormat::Wav),
                         [](const ::testing::TestParamInfo<RecordingFormat>& info) {
                           return RecordingFormatKey(info.param).toStdString();
                         });

// A disk that holds every flush until the test lets it go.
namespace heldisk {

std::atomic<bool> held{false};

int Fsync(int fd) {
  while (held.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return ::fsync(fd);
}

}  // namespace heldisk

// The caller never waits on the disk: a song's cue sheet line and the end of the recording are
// written by the writer, and the end is told when it has been.
TEST_F(RecorderTest, StoppingInTheBackgroundLeavesTheDiskToTheWriter) {
  heldisk::held = true;
  auto feed = std::make_shared<HandFeed>();
  SetRecorder recorder(feed, {&::write, &heldisk::Fsync, &::rename});
  ASSERT_EQ(recorder.Start(Folder(), RecordingFormat::Flac16, kStartedAt), QString());
  recorder.SongHeard("Ann", "First");
  feed->PlayInTime(48000 * 2);
  std::mutex endMutex;
  std::optional<RecordingEnd> end;
  EXPECT_TRUE(recorder.StopInBackground([&](const RecordingEnd& written) {
    const std::lock_guard<std::mutex> lock(endMutex);
    end = written;
  }));
  EXPECT_FALSE(recorder.IsRecording());
  const auto ended = [&] {
    const std::lock_guard<std::mutex> lock(endMutex);
    return end.has_value();
  };
  EXPECT_FALSE(ended());
  heldisk::held = false;
  ASSERT_TRUE(WaitFor(ended));

  const std::lock_guard<std::mutex> lock(endMutex);
  EXPECT_EQ(end->error, QString());
  EXPECT_DOUBLE_EQ(end->seconds, 2.0);
  EXPECT_EQ(Decode(end->audioPath).stereo.size(), 2u * 48000 * 2);
  EXPECT_TRUE(ReadTestFile(end->cuePath).contains("TITLE \"First\""));
}

// A recording starts only where there is room for a minute of it, and tells the room left.
TEST_F(RecorderTest, ARecordingNeedsRoomForAMinuteAndTellsTheRoomLeft) {
  const struct {
    RecordingFormat format;
    std::uint64_t freeBytes;
    const char* refusal;  // nullptr: it starts
    double secondsOfRoom;
  } cases[] = {
      // A minute of 16-bit FLAC at 48 kHz takes at most 11.52 MB.
      {RecordingFormat::Flac16, 11520000 - 1, "no room for a minute of recording (11 MB free)", 0},
      {RecordingFormat::Flac16, 11520000, nullptr, 60},
      {RecordingFormat::Wav, 288000ULL * 3600 * 41, nullptr, 41 * 3600},
  };
  for (const auto& c : cases) {
    const std::uint64_t freeBytes = c.freeBytes;
    SetRecorder recorder(std::make_shared<HandFeed>(), SystemFileWriteCalls(),
                         [freeBytes](const QString&) { return std::optional(freeBytes); });
    const QString refusal = recorder.Start(Folder(), c.format, kStartedAt);
    if (c.refusal) {
      EXPECT_EQ(refusal, "The disk of " + Folder() + " has " + c.refusal);
      EXPECT_FALSE(recorder.IsRecording());
      EXPECT_TRUE(QDir(Folder()).isEmpty());
    } else {
      ASSERT_EQ(refusal, QString());
      EXPECT_DOUBLE_EQ(*recorder.SecondsOfRoom(), c.secondsOfRoom);
      recorder.Stop();
      QDir(Folder()).removeRecursively();
    }
  }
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
