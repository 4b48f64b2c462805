#include "core/beatticks.h"
#include "core/detailwindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

BeatGrid Steady(double bpm, double anchorSeconds, int downbeatOffset = 0) {
  BeatGrid grid;
  grid.bpm = bpm;
  grid.anchorSeconds = anchorSeconds;
  grid.downbeatOffset = downbeatOffset;
  return grid;
}

// 120 BPM: a beat every half second. At 100 pixels a second a beat is 50 pixels.
TEST(BeatTicksTest, ASteadyGridTicksEveryBeatAtItsPixelWithTheBarsMarked) {
  const BeatGrid grid = Steady(120, 0.25, 1);
  const std::vector<BeatTick> ticks = PlaceBeatTicks(grid, {0, 100, 200});
  // Beats at 0.25, 0.75, 1.25, 1.75 s; beat 1 (0.75 s) starts a bar.
  const std::vector<BeatTick> expected = {{25, false}, {75, true}, {125, false}, {175, false}};
  EXPECT_EQ(ticks, expected);

  // A strip starting mid-song: its pixel 0 is 10 s.
  const std::vector<BeatTick> later = PlaceBeatTicks(grid, {10, 100, 100});
  // 10.25 s is beat 20, 10.75 s beat 21: a bar's first.
  const std::vector<BeatTick> expectedLater = {{25, false}, {75, true}};
  EXPECT_EQ(later, expectedLater);
}

TEST(BeatTicksTest, ABeatListTicksItsOwnBeatsAndExtendsAtItsMeanTempoPastItsEnds) {
  BeatGrid grid;
  grid.beats = {1.0, 1.4, 2.0, 2.5, 3.0};
  grid.bpm = 60.0 / 0.5;  // the mean beat of the list
  const std::vector<BeatTick> ticks = PlaceBeatTicks(grid, {0, 20, 80});
  // Before the list at its mean tempo (0.5 s), then the list, then on at 0.5 s: 3.5 s.
  const std::vector<BeatTick> expected = {{0, false},  {10, false}, {20, true}, {28, false},
                                          {40, false}, {50, false}, {60, true}, {70, false}};
  EXPECT_EQ(ticks, expected);
}

TEST(BeatTicksTest, NoGridNoTicks) {
  EXPECT_TRUE(PlaceBeatTicks(BeatGrid{}, {0, 100, 500}).empty());
  BeatGrid oneBeat;
  oneBeat.bpm = 120;
  oneBeat.beats = {1.0};
  EXPECT_TRUE(PlaceBeatTicks(oneBeat, {0, 100, 500}).empty());
}

// A whole song on a strip a few hundred pixels wide: beats closer than a few pixels give way to
// bars, bars to every 4th or 16th bar, and each tick left is a bar's first beat.
TEST(BeatTicksTest, AWholeSongThinsItsTicksToBarsAndEvery4thOr16thBar) {
  struct Case {
    double pixelsPerSecond;
    int barsPerTick;
  };
  // 120 BPM: a beat is 0.5 s, a bar 2 s.
  const Case cases[] = {{12, 0},   {11.9, 1}, {3, 1},     {2.9, 4},
                        {0.75, 4}, {0.7, 16}, {0.19, 16}, {0.18, 64}};
  const BeatGrid grid = Steady(120, 0.1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelsPerSecond);
    EXPECT_EQ(BarsPerTick(grid, c.pixelsPerSecond), c.barsPerTick);
    const int width = static_cast<int>(600 * c.pixelsPerSecond);  // a 10-minute song
    const std::vector<BeatTick> ticks = PlaceBeatTicks(grid, {0, c.pixelsPerSecond, width});
    ASSERT_FALSE(ticks.empty());
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      EXPECT_GE(ticks[i].x - ticks[i - 1].x, kMinTickSpacingPixels - 1);
    }
    if (c.barsPerTick > 0) {
      for (const BeatTick& tick : ticks) {
        EXPECT_TRUE(tick.bar);
      }
      // Bar k starts at 0.1 + (2 + 4k) * 0.5 s: the first kept bar is bar 0, at 1.1 s.
      EXPECT_EQ(ticks.front().x, static_cast<int>(std::floor(1.1 * c.pixelsPerSecond)));
      const double tickSeconds = c.barsPerTick * 2.0;
      EXPECT_NEAR(static_cast<double>(ticks.size()), 600 / tickSeconds, 1.0);
    } else {
      EXPECT_NEAR(static_cast<double>(ticks.size()), 600 / 0.5, 1.0);
    }
  }
}

TEST(DetailWindowTest, ThePositionSitsOnTheCentreLineAndOnlyAWholePixelMovesTheView) {
  DetailWindow window(500);  // 5 s across: 100 pixels a second
  EXPECT_DOUBLE_EQ(window.PixelsPerSecond(), 100);
  EXPECT_EQ(window.CentreX(), 250);
  EXPECT_TRUE(window.SetPosition(10.0));
  EXPECT_EQ(window.LeftPixel(), 1000 - 250);
  EXPECT_FALSE(window.SetPosition(10.009));  // the same pixel: nothing to draw
  EXPECT_TRUE(window.SetPosition(10.01));
  EXPECT_EQ(window.LeftPixel(), 751);
  EXPECT_TRUE(window.SetPosition(0.5));  // before the song, the view starts left of it
  EXPECT_EQ(window.LeftPixel(), -200);

  // A view laid out after the position came keeps it on its centre line at its own scale.
  DetailWindow later;
  EXPECT_FALSE(later.SetPosition(10.0));  // no width yet: nothing to draw
  later.SetWidth(500);
  EXPECT_EQ(later.LeftPixel(), 1000 - 250);
}

TEST(DetailWindowTest, EachPixelCoversTheDetailColumnsOfItsStretchOfSong) {
  DetailWindow window(500);  // 100 pixels a second, 150 columns a second
  EXPECT_EQ(window.ColumnsOf(0, 150), (DetailWindow::Columns{0, 1}));
  EXPECT_EQ(window.ColumnsOf(1, 150), (DetailWindow::Columns{1, 3}));
  EXPECT_EQ(window.ColumnsOf(1000, 150), (DetailWindow::Columns{1500, 1501}));
  EXPECT_EQ(window.ColumnsOf(-1, 150), (DetailWindow::Columns{-2, 0}));
  // A finer scale than the columns: each pixel still shows the column it lies in.
  DetailWindow fine(1000);  // 200 pixels a second
  EXPECT_EQ(fine.ColumnsOf(3, 150), (DetailWindow::Columns{2, 3}));
}

TEST(DetailWindowTest, ATileIsRedrawnOnlyOnceTheViewScrolledOffIt) {
  DetailWindow window(500);
  ASSERT_TRUE(window.SetPosition(20.0));
  const DetailWindow::Tile tile = window.TileAround();
  EXPECT_EQ(tile.widthPixels, 1500);
  EXPECT_EQ(tile.leftPixel, window.LeftPixel() - 500);
  EXPECT_TRUE(window.Covers(tile));
  ASSERT_TRUE(window.SetPosition(24.99));  // almost a view's width on
  EXPECT_TRUE(window.Covers(tile));
  ASSERT_TRUE(window.SetPosition(25.01));
  EXPECT_FALSE(window.Covers(tile));
  ASSERT_TRUE(window.SetPosition(15.0));  // back by a view: still on the tile
  EXPECT_TRUE(window.Covers(tile));
}

TEST(DetailWindowTest, TwoDecksAtTheSameScaleShowTheSameTimeFromTheirPositionsAtTheSamePixel) {
  // Deck A at 30 s, deck B at 71.3 s, both on a 120 BPM grid with a beat 0.5 s after the play
  // position: in both views that beat is the same number of pixels right of the centre line.
  DetailWindow deckA(640);
  DetailWindow deckB(640);
  ASSERT_TRUE(deckA.SetPosition(30.0));
  ASSERT_TRUE(deckB.SetPosition(71.3));
  const BeatGrid gridA = Steady(120, 30.5);
  const BeatGrid gridB = Steady(120, 71.8);
  const auto centreTickX = [](const DetailWindow& window, const BeatGrid& grid) {
    const DetailWindow::Tile tile = window.TileAround();
    const std::int64_t centre = window.LeftPixel() - tile.leftPixel + window.CentreX();
    for (const BeatTick& tick : window.Ticks(grid, tile)) {
      if (tick.x > centre) {
        return tick.x - centre;
      }
    }
    return std::int64_t{-1};
  };
  EXPECT_EQ(deckA.CentreX(), deckB.CentreX());
  const std::int64_t a = centreTickX(deckA, gridA);
  EXPECT_NEAR(static_cast<double>(a), 0.5 * deckA.PixelsPerSecond(), 1.0);
  EXPECT_NEAR(static_cast<double>(centreTickX(deckB, gridB)), static_cast<double>(a), 1.0);
}

}  // namespace
