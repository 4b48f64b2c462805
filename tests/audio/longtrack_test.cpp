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
  auto player = offline.Open(fixtures::Sine(1000, 8));
  ASSERT_TRUE(player->SetPresetOption(true));
  ASSERT_TRUE(player->Run());
  const std::vector<float> played = offline.Render(20 * kRate);
  // Every second of the three passes holds the tone.
  for (int second = 1; second < 20; ++second) {
    EXPECT_GT(Rms(LeftOf(played, static_cast<std::size_t>(second) * kRate, kRate / 2)), 0.3)
        << "second " << second;
  }
}

}  // namespace
