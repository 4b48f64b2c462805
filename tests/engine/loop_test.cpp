// Loops and hot cues where the channel reads the song: a loop repeats the song's own frames,
// its seam keeps the level, a roll gives the song back where it would have been, and a jump is
// a short crossfade heard at the next render, never a fade out and in, nor silence.

#include "audiofixtures.h"
#include "engine/mix/looprange.h"
#include "enginetesting.h"
#include "platform/recordring.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRate = OfflineEngine::kSampleRate;
constexpr double kBeatSeconds = 0.5;  // 120 beats a minute
constexpr double kLoopStartSeconds = 1.0;
const int kSeamFrames = static_cast<int>(std::lround(LoopRange::kSeamSeconds * kRate));

// Three tones that share no period, at a level the limiter leaves alone: every frame of the
// song tells where it comes from, and a window's level hardly moves.
QString Tones(double seconds) {
  return fixtures::Ffmpeg(
      QString("three-tones-%1s.wav").arg(seconds),
      {"-f", "lavfi", "-i",
       QString("aevalsrc=0.1*sin(2*PI*220*t)+0.1*sin(2*PI*1234.5*t)+0.1*sin(2*PI*3456.7*t)|"
               "0.1*sin(2*PI*330*t)+0.1*sin(2*PI*2345.6*t)+0.1*sin(2*PI*987.6*t):s=48000:d=%1")
           .arg(seconds),
       "-c:a", "pcm_f32le"});
}

// The song's own frames, read without the engine: the left channel at 48 kHz.
std::vector<float> SourceLeft(const QString& path, int frames) {
  OfflineEngine plain;
  auto player = plain.Open(path);
  player->Run();
  return LeftOf(plain.Render(frames));
}

double LevelDb(const std::vector<float>& left, long from, long frames) {
  const std::vector<float> window(left.begin() + from, left.begin() + from + frames);
  return 20 * std::log10(Rms(window));
}

class LoopSizeTest : public ::testing::TestWithParam<double> {};

// A loop of 1/32 to 32 beats plays the song's frames from its start again and again, each one
// exactly but the first two milliseconds after each seam; 20 ms across each seam sound as loud
// as the 20 ms before it.
TEST_P(LoopSizeTest, RepeatsTheSongsFramesAndKeepsTheLevelAcrossTheSeam) {
  const double beats = GetParam();
  const QString song = Tones(20);
  const long start = std::lround(kLoopStartSeconds * kRate);
  const long length = std::lround(beats * kBeatSeconds * kRate);
  // Enough rounds that seams lie a window and a half after the start.
  const int repeats = static_cast<int>(std::max(2L, 4800 / length + 3));
  const std::vector<float> source = SourceLeft(song, static_cast<int>(start + length + 4800));

  OfflineEngine offline;
  auto player = offline.Open(song);
  ASSERT_TRUE(player->SetPosition(kLoopStartSeconds));
  ASSERT_TRUE(player->SetLoop(kLoopStartSeconds, kLoopStartSeconds + beats * kBeatSeconds,
                              ServerPlayer::LoopPlay::Loop));
  ASSERT_TRUE(player->Run());
  const std::vector<float> left = LeftOf(offline.Render(static_cast<int>(length * repeats + 2400)));

  long differing = 0;
  for (long frame = MixerChannel::kTransportRampFrames; frame < length * repeats; ++frame) {
    const long inLoop = frame % length;
    if (frame >= length && inLoop < kSeamFrames) {
      continue;  // the seam's crossfade
    }
    if (left[frame] != source[start + inLoop]) {
      ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << beats << " beats";

  const long window = std::lround(0.020 * kRate);
  for (int seam = 1; seam < repeats; ++seam) {
    const long at = seam * length;
    if (at < 2 * window) {
      continue;
    }
    const double across = LevelDb(left, at - window / 2, window);
    const double before = LevelDb(left, at - window / 2 - window, window);
    EXPECT_NEAR(across, before, 0.5) << beats << " beats, seam " << seam;
  }
}

INSTANTIATE_TEST_SUITE_P(OneThirtySecondToThirtyTwoBeats, LoopSizeTest,
                         ::testing::Values(1.0 / 32, 1.0 / 16, 1.0 / 8, 0.25, 0.5, 1, 2, 4, 8, 16,
                                           32));

class JumpTest : public ::testing::Test {
protected:
  OfflineEngine offline;
};

// A hot cue pressed while the deck plays is heard in the very next render: the tone at the cue
// rises within its first 3 ms, and the sound before it never fades to silence first.
TEST_F(JumpTest, AJumpIsHeardInTheNextRenderAsACrossfade) {
  auto player = offline.Open(fixtures::ToneFrom1234());
  player->KeepReadyAt({12.34});
  QThread::msleep(300);  // the cue's sound is kept decoded
  ASSERT_TRUE(player->SetPosition(13.0));
  ASSERT_TRUE(player->Run());
  offline.Render(4800);
  ASSERT_TRUE(player->JumpTo(1.0));  // silence there: the tone fades out over the crossfade
  std::vector<float> left = LeftOf(offline.Render(OfflineEngine::kPeriodFrames));
  EXPECT_GT(Rms({left.begin(), left.begin() + 24}), 0.2) << "the tone before the jump is heard";
  EXPECT_LT(Rms({left.begin() + 200, left.end()}), 1e-4) << "and gone after the crossfade";

  ASSERT_TRUE(player->JumpTo(12.34));  // back to the tone, from silence
  left = LeftOf(offline.Render(OfflineEngine::kPeriodFrames));
  const auto first =
      std::find_if(left.begin(), left.end(), [](float s) { return std::fabs(s) > 0.05f; });
  ASSERT_NE(first, left.end());
  EXPECT_LE((first - left.begin()) / kRate * 1000, 3.0) << "ms into the render";
}

// A jump between two places of one steady tone in the same phase: the level never dips, as a
// fade out and in would make it.
TEST_F(JumpTest, AJumpNeverFadesTheDeckOut) {
  auto player = offline.Open(fixtures::Sine(440, 8));
  ASSERT_TRUE(player->SetPosition(5.0));
  ASSERT_TRUE(player->Run());
  offline.Render(4800);
  ASSERT_TRUE(player->JumpTo(2.5));  // 1100 periods of 440 Hz earlier
  const std::vector<float> left = LeftOf(offline.Render(2048));
  for (std::size_t at = 0; at + 48 <= left.size(); at += 24) {
    EXPECT_GT(Rms({left.begin() + at, left.begin() + at + 48}), 0.3) << "at frame " << at;
  }
}

// A roll held for a while, then let go: the deck goes on where the song would have been.
TEST_F(JumpTest, ARollGivesTheSongBackWhereItWouldHaveBeen) {
  const QString song = Tones(20);
  auto player = offline.Open(song);
  ASSERT_TRUE(player->SetPosition(2.0));
  ASSERT_TRUE(player->Run());
  offline.Render(4800);  // at 2.1 s
  ASSERT_TRUE(player->SetLoop(2.1, 2.1 + kBeatSeconds / 4, ServerPlayer::LoopPlay::Roll));
  offline.Render(48000);  // one second of rolling
  ASSERT_TRUE(player->EndLoop());
  offline.Render(OfflineEngine::kPeriodFrames * 2);
  EXPECT_NEAR(player->Position(), 3.1 + 2 * OfflineEngine::kPeriodFrames / kRate, 0.001);
}

// Reloop: a loop set behind the play position sends the deck into it on the same beat of it; a
// loop ended plays on past its end.
TEST_F(JumpTest, ALoopBehindThePositionTakesTheDeckBackInPhase) {
  auto player = offline.Open(Tones(20));
  ASSERT_TRUE(player->SetPosition(3.0));
  ASSERT_TRUE(player->Run());
  offline.Render(4800);  // at 3.1 s
  ASSERT_TRUE(player->SetLoop(1.0, 2.0, ServerPlayer::LoopPlay::Loop));
  offline.Render(OfflineEngine::kPeriodFrames);
  EXPECT_NEAR(player->Position(), 1.1 + OfflineEngine::kPeriodFrames / kRate, 0.001);
  offline.Render(48000);  // round the loop once
  EXPECT_NEAR(player->Position(), 1.1 + OfflineEngine::kPeriodFrames / kRate, 0.001);
  ASSERT_TRUE(player->EndLoop());
  offline.Render(48000);
  EXPECT_NEAR(player->Position(), 2.1 + OfflineEngine::kPeriodFrames / kRate, 0.001);
}

// With key lock at 1.08 a short loop wraps where the stretcher reads, without its restart: no
// frame of the loop falls silent and its seams keep the level.
TEST_F(JumpTest, AKeyLockedLoopWrapsWithoutADropout) {
  auto player = offline.Open(Tones(20));
  ASSERT_TRUE(player->SetKeyLock(true));
  ASSERT_TRUE(player->SetRate(1.08));
  ASSERT_TRUE(player->SetPosition(1.0));
  ASSERT_TRUE(player->Run());
  offline.Render(9600);
  ASSERT_TRUE(player->SetLoop(1.3, 1.3 + kBeatSeconds / 2, ServerPlayer::LoopPlay::Loop));
  offline.Render(9600);
  const std::vector<float> left = LeftOf(offline.Render(96000));
  const long window = std::lround(0.020 * kRate);
  double quietest = 1e9;
  double loudest = -1e9;
  for (long at = 0; at + window <= static_cast<long>(left.size()); at += window) {
    const double level = LevelDb(left, at, window);
    quietest = std::min(quietest, level);
    loudest = std::max(loudest, level);
  }
  EXPECT_LT(loudest - quietest, 3.0) << "20 ms windows from " << quietest << " to " << loudest;
  EXPECT_NEAR(player->Position(), 1.3 + std::fmod(player->Position() - 1.3, kBeatSeconds / 2),
              1e-9);
  EXPECT_GE(player->Position(), 1.3);
  EXPECT_LT(player->Position(), 1.3 + kBeatSeconds / 2);
}

// From 5:00 back to 0:30 of a ten-minute song whose 0:30 is long gone from the cache, played
// live on the null output: the deck plays on at 5:00 until 0:30 is decoded, then crossfades
// there; not one 5 ms of what the room hears is silent.
TEST(LongSongJumpTest, AJumpFarBackNeverFallsSilent) {
  const QString song = fixtures::Ffmpeg(
      "10min-440-then-880.mp3",
      {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*if(lt(t\\,60)\\,440\\,880)*t):s=44100:d=600",
       "-c:a", "libmp3lame", "-b:a", "64k"});
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  options.nullPeriodFrames = 256;
  options.cacheBytesPerTrack = 8u << 20;  // about 45 s of sound around the play position
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  PlayerEvents events(player);
  ASSERT_TRUE(player.SetFileName(song));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  ASSERT_TRUE(player.SetPosition(300));
  QThread::msleep(300);  // decoded ahead of 5:00
  RecordRing ring(1 << 18);
  engine->GetMixer().AttachRecordRing(&ring);
  ASSERT_TRUE(player.Run());
  QThread::msleep(500);
  ASSERT_TRUE(player.JumpTo(30));
  QThread::msleep(1000);
  engine->GetMixer().AttachRecordRing(nullptr);
  std::vector<float> heard(static_cast<std::size_t>(ring.CapacityFrames()) * 2);
  std::uint64_t gap = 0;
  const int frames = ring.ReadNext(heard.data(), ring.CapacityFrames(), gap);
  heard.resize(static_cast<std::size_t>(frames) * 2);
  const std::vector<float> left = LeftOf(heard);
  const auto first = std::find_if(left.begin(), left.end(), [](float s) { return s != 0; });
  const auto last = std::find_if(left.rbegin(), left.rend(), [](float s) { return s != 0; });
  ASSERT_LT(first - left.begin() + 48000, left.rend() - last);
  const long window = std::lround(0.005 * kRate);
  long quietWindows = 0;
  for (auto at = first + 480; at + window <= last.base(); at += window) {
    quietWindows += Rms({at, at + window}) < 0.1 ? 1 : 0;
  }
  EXPECT_EQ(quietWindows, 0);
  EXPECT_NEAR(FrequencyHz({last.base() - 9600, last.base()}, kRate), 440, 2);
}

}  // namespace
