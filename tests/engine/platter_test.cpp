/*
 * Drives a Platter by hand with Touch, Turn and Release events over a ramp track held in a
 * DecodeCache, so each rendered sample tells which frame was read. Render fills a block and
 * returns how far the position moved, which each test adds to its own position before the next
 * block. The touched tests check the speed under the hand and the one-shot release flag; the
 * untouched one checks only the bend factor that Bend returns.
 */
#include "engine/mix/platter.h"
#include "engine/decode/decodecache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 256;
constexpr int kChunks = 10;

// A track whose every sample is its own frame number divided by 100000, so what plays tells
// where the platter read.
class RampTrack {
public:
  // The cache is sized for exactly kChunks chunks in both frames and bytes, so every chunk stored
  // below has a slot.
  RampTrack() : cache(kChunks * DecodeCache::kChunkFrames, kChunks * DecodeCache::kChunkBytes) {
    std::vector<float> chunk(2 * DecodeCache::kChunkFrames);
    for (int index = 0; index < kChunks; ++index) {
      for (int i = 0; i < DecodeCache::kChunkFrames; ++i) {
        // Both channels get the same value; frame 30000, for example, holds 0.3.
        chunk[2 * i] = chunk[2 * i + 1] =
            static_cast<float>(index * DecodeCache::kChunkFrames + i) / 100000.0f;
      }
      cache.Store(index, chunk.data(), DecodeCache::kChunkFrames, 0, 0, 0, 0);
    }
    // Marks the end at the last stored frame, so the cache has nothing past the track.
    cache.MarkEnd(kChunks * DecodeCache::kChunkFrames);
  }
  DecodeCache cache;
};

DeckMotionEvent Event(DeckMotionEvent::Kind kind, double ticks = 0) {
  DeckMotionEvent event;
  event.kind = kind;
  event.ticks = ticks;
  return event;
}

TEST(PlatterTest, ATouchedWheelPlaysBackwardsThenStandsStillAndLetsGo) {
  RampTrack track;
  Platter platter(kRate);
  platter.Move(Event(DeckMotionEvent::Kind::Touch));
  ASSERT_TRUE(platter.Holds());
  platter.Move(Event(DeckMotionEvent::Kind::Turn, -16));
  double position = 30000;
  std::vector<float> out(2 * kBlock);
  double slowest = 0;
  // 187 blocks of 256 frames, about one second at 48000 frames a second.
  for (int block = 0; block < kRate / kBlock; ++block) {
    position += platter.Render(out.data(), kBlock, position, kRate, track.cache);
    slowest = std::min(slowest, platter.Speed());
  }
  // 16 ticks of 128 a turn at 1.8 s a turn: 0.225 s of the record, backwards.
  EXPECT_NEAR(position, 30000 - 0.225 * kRate, 20);
  EXPECT_LT(slowest, -1.0) << "it went back faster than the record plays";
  EXPECT_NEAR(platter.Speed(), 0, 0.01) << "the hand holds still: so does the sound";
  // Multiplying the last left sample by 100000 turns it back into the frame number that was read.
  EXPECT_NEAR(out[2 * (kBlock - 1)] * 100000.0, position, 2) << "the sound is where it stands";
  // TakeRelease reports a Release once and then clears it.
  EXPECT_FALSE(platter.TakeRelease());
  platter.Move(Event(DeckMotionEvent::Kind::Release));
  EXPECT_FALSE(platter.Holds());
  EXPECT_TRUE(platter.TakeRelease());
  EXPECT_FALSE(platter.TakeRelease());
}

TEST(PlatterTest, AChangeOfDirectionGlidesThroughZero) {
  RampTrack track;
  Platter platter(kRate);
  platter.Move(Event(DeckMotionEvent::Kind::Touch));
  double position = 20000;
  std::vector<float> out(2 * kBlock);
  double before = 0;
  double largestJump = 0;
  for (int block = 0; block < 100; ++block) {
    platter.Move(Event(DeckMotionEvent::Kind::Turn, block < 50 ? 2 : -2));
    position += platter.Render(out.data(), kBlock, position, kRate, track.cache);
    // Compares the speed after each block with the one before, including where the turns flip from
    // +2 to -2 at block 50.
    largestJump = std::max(largestJump, std::abs(platter.Speed() - before));
    before = platter.Speed();
  }
  EXPECT_LT(largestJump, 0.5) << "the speed moves in small steps, never jumps";
}

TEST(PlatterTest, AnUntouchedWheelBendsTheSpeedWhileItTurns) {
  Platter platter(kRate);
  for (int block = 0; block < 20; ++block) {
    platter.Move(Event(DeckMotionEvent::Kind::Turn, 4));
    EXPECT_FALSE(platter.Holds());
    platter.Bend(kBlock);
  }
  platter.Move(Event(DeckMotionEvent::Kind::Turn, 4));
  // After 20 blocks of 4-tick turns the untouched wheel plays more than 5% fast.
  EXPECT_GT(platter.Bend(kBlock), 1.05);
  double bend = 0;
  // 37 blocks with no turns, about 0.2 s, after which the bend must be back at exactly 1.0.
  for (int block = 0; block < kRate / 5 / kBlock; ++block) {
    bend = platter.Bend(kBlock);
  }
  EXPECT_DOUBLE_EQ(bend, 1.0) << "stopped: the bend ends";
}

}  // namespace
