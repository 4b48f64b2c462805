/*
 * Checks how two kinds of beat grid convert between seconds and beat positions, in both
 * directions. One grid is steady, set by a tempo and an anchor time. The other is built from a
 * list of beat times: it interpolates between them and carries on at its mean tempo past either
 * end. The tests also cover snapping to the nearest beat, which beats are downbeats, ticks within
 * a time range and what an empty grid returns.
 */
#include "beats/beatgrid.h"

#include <gtest/gtest.h>

namespace {

constexpr double kTolerance = 1e-9;

BeatGrid SteadyGrid() {
  BeatGrid grid;
  grid.bpm = 120;  // half a second a beat
  // Beat 0 falls at 1.25 s, so BeatPosition(3.25) = (3.25 - 1.25) / 0.5 = 4 and 0.25 s is beat -2.
  grid.anchorSeconds = 1.25;
  grid.downbeatOffset = 1;
  return grid;
}

// A drummer who speeds up: beats 0.5 s, then 0.4 s apart; its mean tempo is the list's.
BeatGrid ListGrid() {
  BeatGrid grid;
  grid.beats = {2.0, 2.5, 3.0, 3.4, 3.8};
  // Four intervals over 1.8 s give 0.45 s a beat, about 133.3 bpm.
  grid.bpm = 60.0 * 4 / (3.8 - 2.0);
  grid.downbeatOffset = 2;
  return grid;
}

TEST(BeatGridTest, SteadyGridMapsTimesAndBeatPositionsBothWays) {
  const BeatGrid grid = SteadyGrid();
  const struct {
    double seconds;
    double position;
  } cases[] = {{1.25, 0}, {1.5, 0.5}, {3.25, 4}, {0.25, -2}, {-0.75, -4}};
  for (const auto& known : cases) {
    EXPECT_NEAR(grid.BeatPosition(known.seconds), known.position, kTolerance) << known.seconds;
    EXPECT_NEAR(grid.BeatTime(known.position), known.seconds, kTolerance) << known.position;
  }
}

TEST(BeatGridTest, BeatListFollowsItsBeatsAndItsMeanTempoPastEitherEnd) {
  const BeatGrid grid = ListGrid();
  // This 0.45 s spacing carries on past the list, so 3.8 + 0.45 s is beat 5 and 2.0 - 0.9 s is
  // beat -2.
  const double beatSeconds = grid.BeatSeconds();
  const struct {
    double seconds;
    double position;
  } cases[] = {{2.0, 0},
               {2.25, 0.5},
               {3.2, 2.5},
               {3.8, 4},
               {3.8 + beatSeconds, 5},
               {2.0 - 2 * beatSeconds, -2}};
  // 3.2 s lies halfway between listed beats 2 and 3 (3.0 and 3.4 s), so the position is
  // interpolated to 2.5.
  for (const auto& known : cases) {
    EXPECT_NEAR(grid.BeatPosition(known.seconds), known.position, kTolerance) << known.seconds;
    EXPECT_NEAR(grid.BeatTime(known.position), known.seconds, kTolerance) << known.position;
  }
}

TEST(BeatGridTest, NearestBeatRoundsToTheCloserBeat) {
  const BeatGrid steady = SteadyGrid();
  // 1.7 s is beat 0.9, which rounds to beat 1 at 1.75 s; 0.1 s is beat -2.3, which rounds to -2 at
  // 0.25 s.
  EXPECT_NEAR(steady.NearestBeat(1.7), 1.75, kTolerance);
  EXPECT_NEAR(steady.NearestBeat(1.4), 1.25, kTolerance);
  EXPECT_NEAR(steady.NearestBeat(0.1), 0.25, kTolerance);
  const BeatGrid list = ListGrid();
  // 3.25 s is 0.15 s from 3.4 but 0.25 s from 3.0, so the uneven list spacing decides the nearer
  // beat.
  EXPECT_NEAR(list.NearestBeat(3.25), 3.4, kTolerance);
  EXPECT_NEAR(list.NearestBeat(2.7), 2.5, kTolerance);
}

TEST(BeatGridTest, DownbeatsRepeatEveryFourBeatsOnBothSidesOfTheAnchor) {
  const BeatGrid grid = SteadyGrid();
  // With offset 1, beat n is a downbeat when n leaves remainder 1 on division by 4, counted as a
  // non-negative remainder, so -3 and -7 are downbeats and -1 is not.
  for (std::int64_t n : {1, 5, -3, -7, 401}) {
    EXPECT_TRUE(grid.IsDownbeat(n)) << n;
  }
  for (std::int64_t n : {0, 2, 3, 4, -1, -2, -4}) {
    EXPECT_FALSE(grid.IsDownbeat(n)) << n;
  }
}

TEST(BeatGridTest, TicksBetweenListEachBeatOnceWithItsBar) {
  const BeatGrid steady = SteadyGrid();
  const std::vector<BeatGrid::Tick> ticks = steady.TicksBetween(0.25, 1.75);
  ASSERT_EQ(ticks.size(), 4U);  // beats -2, -1, 0 and 1, both ends included
  const double times[] = {0.25, 0.75, 1.25, 1.75};
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_NEAR(ticks[i].seconds, times[i], kTolerance);
    EXPECT_EQ(ticks[i].downbeat, i == 3) << i;
  }
  const std::vector<BeatGrid::Tick> listTicks = ListGrid().TicksBetween(2.9, 3.9);
  ASSERT_EQ(listTicks.size(), 3U);
  EXPECT_NEAR(listTicks[0].seconds, 3.0, kTolerance);
  // 3.0 s is list beat 2, which is the downbeat offset.
  EXPECT_TRUE(listTicks[0].downbeat);
  EXPECT_NEAR(listTicks[2].seconds, 3.8, kTolerance);
}

TEST(BeatGridTest, NoGridAnswersNothing) {
  const BeatGrid none;
  EXPECT_FALSE(none.Valid());
  EXPECT_TRUE(none.TicksBetween(0, 10).empty());
  // Without a grid the time comes back unchanged.
  EXPECT_EQ(none.NearestBeat(3.3), 3.3);
  EXPECT_TRUE(SteadyGrid().TicksBetween(2, 1).empty());
}

}  // namespace
