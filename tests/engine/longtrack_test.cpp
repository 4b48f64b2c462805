#include "audiofixtures.h"
#include "enginetesting.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

// Tracks longer than their decode cache: what was played is evicted, so starting again from the
// top, or looping, must bring the start back in.
namespace {

// About 2.7 s of 48 kHz stereo floats; the fixture is 8 s long.
constexpr std::size_t kSmallCacheBytes = 1 << 20;
constexpr int kRate = OfflineEngine::kSampleRate;

TEST(LongTrack, PlaysAgainFromTheStartAfterItsEnd) {
  OfflineEngine offline(kSmallCacheBytes);
  auto player = offline.Open(fixtures::Sine(1000, 8));
  ASSERT_TRUE(player->Run());
  offline.Render(static_cast<int>(8.5 * kRate));
  ASSERT_TRUE(WaitFor([&] { return player->State() == ServerPlayer::Stopped; }));

  ASSERT_TRUE(player->SetPosition(0));
  ASSERT_TRUE(player->Run());
  const std::vector<float> again = offline.Render(kRate);
  EXPECT_GT(Rms(LeftOf(again, kRate / 10)), 0.3);
  EXPECT_EQ(player->State(), ServerPlayer::Running);
}

TEST(LongTrack, LoopsPastItsEndAgainAndAgain) {
  OfflineEngine offline(kSmallCacheBytes);
  // An mp3 holds a little more sound than its header states.
  const QString mp3 = fixtures::Ffmpeg(
      "loop-8s.mp3", {"-f", "lavfi", "-i", "sine=frequency=1000:duration=8:sample_rate=44100",
                      "-af", "volume=0.9", "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k"});
  auto player = offline.Open(mp3);
  ASSERT_TRUE(player->SetPresetOption(true));
  // Slowed down, the resampler reads ahead of the play position, so its reading wraps to the
  // start before the position does.
  ASSERT_TRUE(player->SetRate(0.84));
  ASSERT_TRUE(player->Run());
  const std::vector<float> played = offline.Render(22 * kRate);
  // Every second of the three passes holds the tone.
  for (int second = 1; second < 22; ++second) {
    EXPECT_GT(Rms(LeftOf(played, static_cast<std::size_t>(second) * kRate, kRate / 2)), 0.03)
        << "second " << second;
  }
}

}  // namespace
