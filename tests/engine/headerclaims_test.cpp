// Files whose headers lie about their length, streams that change shape or break mid-file, and
// loaders that hang: none of them crashes, stalls a deck or the user-interface thread.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/decode/openerror.h"
#include "engine/offlinerender.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

constexpr int kRate = OfflineEngine::kSampleRate;
constexpr double kTwoPi = 6.283185307179586;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

void PutLittleEndian(QByteArray& bytes, int at, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
  }
}

QString Mp3(const QString& name, int seconds, const char* bitRate, QStringList more = {}) {
  return fixtures::Ffmpeg(
      name, QStringList{"-f", "lavfi", "-i",
                        QString("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds),
                        "-ac", "2", "-b:a", bitRate, "-f", "mp3"} +
                more);
}

QString Joined(const QString& name, const QStringList& parts) {
  QByteArray bytes;
  for (const QString& part : parts) {
    bytes += ReadAll(part);
  }
  return fixtures::Write(name, bytes);
}

// 10 s at 320 kbit/s, then 50 s at 32 kbit/s, without a length header: the first frame's bit
// rate times the size gives about 15 s.
QString DenseStartMp3() {
  const QStringList noHeader{"-write_xing", "0", "-id3v2_version", "0"};
  return Joined("dense-start.mp3", {Mp3("dense-10s.mp3", 10, "320k", noHeader),
                                    Mp3("thin-50s.mp3", 50, "32k", noHeader)});
}

// 5 s whose Xing header claims 2^31 frames.
QString XingClaimMp3() {
  QByteArray bytes = ReadAll(Mp3("xing-5s.mp3", 5, "128k"));
  int tag = bytes.indexOf("Xing");
  if (tag < 0) {
    tag = bytes.indexOf("Info");
  }
  bytes[tag + 8] = '\x80';  // big-endian frame count, after the flags
  bytes[tag + 9] = bytes[tag + 10] = bytes[tag + 11] = '\0';
  return fixtures::Write("xing-claim.mp3", bytes);
}

QString Wav(const QString& name, QStringList more = {}) {
  return fixtures::Ffmpeg(
      name, QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
                        "-ac", "2", "-f", "wav"} +
                more);
}

// 4 s in an RF64 file whose ds64 chunk claims 2^40 frames.
QString Rf64ClaimWav() {
  QByteArray bytes = ReadAll(Wav("rf64-4s.wav", {"-rf64", "always"}));
  const int ds64 = bytes.indexOf("ds64");
  PutLittleEndian(bytes, ds64 + 16, (std::uint64_t{1} << 40) * 4, 8);  // data size
  PutLittleEndian(bytes, ds64 + 24, std::uint64_t{1} << 40, 8);        // frame count
  return fixtures::Write("rf64-claim.wav", bytes);
}

// 4 s whose data chunk claims about 2 GB.
QString DataSizeClaimWav() {
  QByteArray bytes = ReadAll(Wav("plain-4s.wav"));
  PutLittleEndian(bytes, bytes.indexOf("data") + 4, 0x7ffffff0, 4);
  return fixtures::Write("data-claim.wav", bytes);
}

struct ClaimCase {
  const char* name;
  std::function<QString()> make;
  double realSeconds;
};

class HeaderClaimTest : public ::testing::TestWithParam<ClaimCase> {};

TEST_P(HeaderClaimTest, ReportsAndPlaysTheRealLength) {
  const QString path = GetParam().make();
  ASSERT_FALSE(path.isEmpty());
  {
    OfflineEngine offline;
    auto player = offline.Open(path);
    ASSERT_TRUE(WaitFor([&] { return !player->MeasuringLength(); }));
    EXPECT_NEAR(player->Duration(), GetParam().realSeconds, 0.5);
  }
  const RenderOutcome outcome = RenderFile(path, kRate, [](const float*, int) {});
  EXPECT_TRUE(outcome.reachedEnd) << outcome.error.toStdString();
  EXPECT_NEAR(outcome.seconds, GetParam().realSeconds, 0.5);
  EXPECT_NEAR(outcome.durationSeconds, GetParam().realSeconds, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HeaderClaimTest,
    ::testing::Values(ClaimCase{"dense_start_mp3_without_length_header", DenseStartMp3, 60},
                      ClaimCase{"xing_claims_two_to_the_31_frames", XingClaimMp3, 5},
                      ClaimCase{"rf64_claims_two_to_the_40_frames", Rf64ClaimWav, 4},
                      ClaimCase{"wav_data_size_claims_2_gb", DataSizeClaimWav, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The open only estimates the length of an MP3 without a length header (the first frame's bit
// rate times the size: about 15 s here), so as not to read the whole file before OpenComplete;
// the length its frames add up to reaches Duration on a later Timer.
TEST(MeasuredLength, ReachesDurationAfterTheOpen) {
  const QString path = DenseStartMp3();
  OfflineEngine offline;
  EnginePlayer player(offline.engine);
  PlayerEvents events(player);
  double durationAtOpen = 0;
  bool measuringAtOpen = false;
  QObject::connect(&player, &ServerPlayer::OpenComplete, [&] {
    durationAtOpen = player.Duration();
    measuringAtOpen = player.MeasuringLength();
  });
  ASSERT_TRUE(player.SetFileName(path));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  EXPECT_NEAR(durationAtOpen, 15, 1.5);
  EXPECT_TRUE(measuringAtOpen);
  ASSERT_TRUE(WaitFor([&] { return !player.MeasuringLength(); }));
  EXPECT_NEAR(player.Duration(), 60, 0.5);
  EXPECT_FALSE(events.timers.empty());
}

// One note held for 0x0FFFFFFF ticks of the slowest tempo at one tick a beat: thousands of
// years, which the engine takes as its longest sound, a day.
TEST(HeaderClaim, AbsurdMidiPlaysAsTheLongestSound) {
  QByteArray track = QByteArray::fromHex(
      "00ff5103ffffff"
      "00903c64"
      "ffffff7f"
      "803c00"
      "00ff2f00");
  QByteArray smf = QByteArray("MThd") + QByteArray::fromHex("00000006000000010001") + "MTrk";
  for (int shift : {24, 16, 8, 0}) {
    smf += static_cast<char>((track.size() >> shift) & 0xff);
  }
  smf += track;
  ASSERT_EQ(smf.size(), 44);
  OfflineEngine offline;
  auto player = offline.Open(fixtures::Write("absurd.mid", smf));
  EXPECT_DOUBLE_EQ(player->Duration(), 24.0 * 3600);
  ASSERT_TRUE(player->Run());
  EXPECT_GT(Rms(LeftOf(offline.Render(kRate))), 0.001);
  EXPECT_EQ(player->State(), ServerPlayer::Running);
}

// Stereo at 44.1 kHz, then mono at 22.05 kHz: the converter is made again at the join, and the
// second part plays at its pitch at the rate the song opened with.
TEST(ShapeChange, PlaysOnAcrossAJoin) {
  const QString first = Mp3("stereo-3s.mp3", 3, "128k");
  const QString second = fixtures::Ffmpeg(
      "mono-3s.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=3", "-ac",
                      "1", "-b:a", "64k", "-f", "mp3"});
  const QString joined = Joined("joined.mp3", {first, second});
  std::vector<float> heard;
  const RenderOutcome outcome = RenderFile(joined, kRate, [&](const float* samples, int frames) {
    heard.insert(heard.end(), samples, samples + 2 * frames);
  });
  EXPECT_TRUE(outcome.reachedEnd) << outcome.error.toStdString();
  EXPECT_NEAR(outcome.seconds, 6, 0.5);
  const std::vector<float> late = LeftOf(heard, static_cast<std::size_t>(4.5 * kRate), kRate);
  EXPECT_GT(Rms(late), 0.02);
  EXPECT_NEAR(FrequencyHz(late, kRate), 440.0, 1.0);
}

// A test decoder: a 1 kHz tone at 48 kHz, `frames` long, stating `statedFrames`. It can fail
// after `failAfter` frames, and its reads can be held until the test lets them go.
class ToneDecoder : public AudioDecoder {
public:
  struct Control {
    std::mutex mutex;
    std::condition_variable changed;
    bool holdReads = false;
    bool insideRead = false;
    // The open states an estimate whose measurement never ends.
    bool measureEndlessly = false;
    int measureSteps = 0;
    bool destroyed = false;
  };
  ToneDecoder(std::int64_t frames, std::int64_t statedFrames, std::int64_t failAfter,
              std::shared_ptr<Control> control)
      : frames_(frames), failAfter_(failAfter), control_(std::move(control)) {
    info_.sampleRate = kRate;
    info_.frameCount = statedFrames;
    info_.lengthEstimated = control_->measureEndlessly;
  }
  ~ToneDecoder() override {
    std::lock_guard<std::mutex> lock(control_->mutex);
    control_->destroyed = true;
  }
  const StreamInfo& Info() const override { return info_; }
  std::optional<std::int64_t> MeasureLength() override {
    std::lock_guard<std::mutex> lock(control_->mutex);
    ++control_->measureSteps;
    return control_->measureEndlessly ? std::nullopt : std::optional<std::int64_t>(frames_);
  }
  int Read(float* stereo, int frames) override {
    {
      std::unique_lock<std::mutex> lock(control_->mutex);
      control_->insideRead = true;
      control_->changed.notify_all();
      // Deaf to the abort flag, as a read stuck on a dead mount is.
      control_->changed.wait(lock, [this] { return !control_->holdReads; });
      control_->insideRead = false;
    }
    const std::int64_t end = std::min(frames_, failAfter_);
    const int count = static_cast<int>(std::clamp<std::int64_t>(end - next_, 0, frames));
    for (int i = 0; i < count; ++i) {
      stereo[2 * i] = stereo[2 * i + 1] =
          0.5f *
          static_cast<float>(std::sin(kTwoPi * 1000.0 * static_cast<double>(next_ + i) / kRate));
    }
    next_ += count;
    return count;
  }
  bool Seek(std::int64_t frame) override {
    next_ = frame;
    return true;
  }
  std::optional<DecodeFailure> Failure() const override {
    if (next_ >= failAfter_) {
      return DecodeFailure{"the test decoder broke"};
    }
    return std::nullopt;
  }

private:
  StreamInfo info_;
  std::int64_t next_ = 0;
  std::int64_t frames_;
  std::int64_t failAfter_;
  std::shared_ptr<ToneDecoder::Control> control_;
};

// An offline engine whose tracks are tones of `frames` frames stating `statedFrames` and failing
// after `failAfter`, with a cache of a few seconds, so a jump far ahead makes the loader read.
OfflineEngine ToneEngine(std::int64_t frames, std::int64_t statedFrames, std::int64_t failAfter,
                         std::shared_ptr<ToneDecoder::Control> control) {
  OfflineEngine offline(1 << 20);
  EngineOptions options = offline.engine->Options();
  options.openMedia = [=](const QString&, const std::atomic<bool>*, OpenError&) {
    return std::make_unique<ToneDecoder>(frames, statedFrames, failAfter, control);
  };
  offline.engine = std::make_shared<AudioEngine>(options);
  return offline;
}

TEST(DecodeFailure, EndsTheSongWithAnErrorAndOthersPlayOn) {
  OfflineEngine offline =
      ToneEngine(10 * kRate, 10 * kRate, 2 * kRate, std::make_shared<ToneDecoder::Control>());
  auto breaking = offline.Open("breaks.tone");
  auto steady = offline.Open("steady.tone");  // the same decoder, but it is the other deck
  PlayerEvents events(*breaking);
  ASSERT_TRUE(breaking->Run());
  offline.Render(kRate);
  offline.Render(2 * kRate);
  ASSERT_TRUE(WaitFor([&] { return !events.errors.empty(); }));
  EXPECT_EQ(events.errors[0].first, static_cast<int>(OpenErrorCode::DamagedFile));
  EXPECT_TRUE(events.errors[0].second.contains("the test decoder broke"));
  EXPECT_EQ(breaking->State(), ServerPlayer::Stopped);
  EXPECT_FALSE(breaking->Run());  // after an error no file is open
  ASSERT_TRUE(steady->Run());
  EXPECT_GT(Rms(LeftOf(offline.Render(kRate / 2))), 0.3);
}

// Far longer than its cache and its stated length: it plays to its real end, where the deck's
// length has gone by then.
TEST(StatedLength, AFileHoldingMoreThanItStatesPlaysToItsRealEnd) {
  OfflineEngine offline =
      ToneEngine(12 * kRate, 3 * kRate, INT64_MAX, std::make_shared<ToneDecoder::Control>());
  auto player = offline.Open("longer.tone");
  EXPECT_DOUBLE_EQ(player->Duration(), 3.0);
  ASSERT_TRUE(player->Run());
  const std::vector<float> heard = offline.Render(13 * kRate);
  EXPECT_GT(Rms(LeftOf(heard, 11 * kRate, kRate / 2)), 0.3);
  ASSERT_TRUE(WaitFor([&] { return player->State() == ServerPlayer::Stopped; }));
  EXPECT_DOUBLE_EQ(player->Duration(), 12.0);
  EXPECT_DOUBLE_EQ(player->Position(), 12.0);
}

TEST(HeldLoader, BlocksNeitherCloseNorTheInterface) {
  auto control = std::make_shared<ToneDecoder::Control>();
  OfflineEngine offline = ToneEngine(60 * kRate, 60 * kRate, INT64_MAX, control);
  auto player = offline.Open("held.tone");
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    control->holdReads = true;
  }
  ASSERT_TRUE(player->SetPosition(30));  // the loader goes to read there, and is held
  {
    std::unique_lock<std::mutex> lock(control->mutex);
    ASSERT_TRUE(control->changed.wait_for(lock, std::chrono::seconds(20),
                                          [&] { return control->insideRead; }));
  }
  player->Close();
  player.reset();
  ASSERT_TRUE(WaitFor([] { return true; }, 200));  // the engine's timer retires the track
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    EXPECT_TRUE(control->insideRead);  // Close returned while the read is still held
    control->holdReads = false;
  }
  control->changed.notify_all();
}

// The loader measures a length a piece at a time and looks for its end between pieces: a
// player closed while the measurement goes on lets its track go at once.
TEST(MeasuredLength, AClosedPlayerEndsItsMeasurement) {
  auto control = std::make_shared<ToneDecoder::Control>();
  control->measureEndlessly = true;
  OfflineEngine offline = ToneEngine(60 * kRate, 15 * kRate, INT64_MAX, control);
  auto player = offline.Open("measured.tone");
  const auto measureSteps = [&] {
    std::lock_guard<std::mutex> lock(control->mutex);
    return control->measureSteps;
  };
  ASSERT_TRUE(WaitFor([&] { return measureSteps() > 0; }));
  EXPECT_TRUE(player->MeasuringLength());
  EXPECT_DOUBLE_EQ(player->Duration(), 15.0);
  player->Close();
  player.reset();
  offline.Render(OfflineEngine::kPeriodFrames);  // the mixer lets go of the track
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> lock(control->mutex);
    return control->destroyed;
  }));
}

TEST(CommandQueue, AFullQueueAnswersTheOpenWithAnError) {
  OfflineEngine offline;
  EnginePlayer player(offline.engine);
  PlayerEvents events(player);
  // Nothing renders, so nothing takes commands off the queue.
  while (player.SetVolume(-100)) {
  }
  ASSERT_TRUE(player.SetFileName(fixtures::Sine(1000, 1)));
  ASSERT_TRUE(WaitFor([&] { return !events.errors.empty() || events.opened > 0; }, 20000));
  ASSERT_EQ(events.errors.size(), 1u);
  EXPECT_EQ(events.errors[0].first, static_cast<int>(OpenErrorCode::EngineBusy));
}

}  // namespace
