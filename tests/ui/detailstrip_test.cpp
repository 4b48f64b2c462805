#include "core/ui/detailstrip.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// 20 s of silence with one loud tenth of a second at 10.0 s.
std::shared_ptr<const WaveformDetail> OneBurst() {
  auto detail = std::make_shared<WaveformDetail>();
  const int columns = 20 * WaveformDetail::kColumnsPerSecond;
  detail->peak.assign(columns, 0);
  detail->rms.assign(columns, 0);
  for (int column = 1500; column < 1515; ++column) {
    detail->peak[column] = 250;
    detail->rms[column] = 200;
  }
  return detail;
}

// A strip 500 pixels wide shows 5 s: 100 pixels a second, the centre line at x 250.
class DetailStripTest : public ::testing::Test {
protected:
  DetailStripTest() {
    strip.resize(500, 40);
    strip.SetDetail(OneBurst());
  }
  QImage Drawn() { return strip.grab().toImage(); }
  // Whether column x shows sound at the strip's middle: the waveform is light blue, the
  // background nearly black and the centre line red.
  bool Loud(const QImage& image, int x) const { return qBlue(image.pixel(x, 20)) > 100; }

  DetailStrip strip;
};

TEST_F(DetailStripTest, TheSongScrollsPastTheCentreLineAtTheStripsScale) {
  strip.SetPosition(10.0);
  QImage image = Drawn();
  EXPECT_TRUE(Loud(image, 255));  // the burst starts on the centre line and lasts 10 pixels
  EXPECT_FALSE(Loud(image, 245));
  EXPECT_FALSE(Loud(image, 265));

  // A second later the burst lies 100 pixels left of the centre; from the same picture.
  strip.SetPosition(11.0);
  image = Drawn();
  EXPECT_TRUE(Loud(image, 155));
  EXPECT_FALSE(Loud(image, 255));

  // Back before the burst: it comes 150 pixels right of the centre.
  strip.SetPosition(8.5);
  image = Drawn();
  EXPECT_TRUE(Loud(image, 405));
  // Far on, past the picture first drawn: drawn again around the new position, silent there.
  strip.SetPosition(18.0);
  image = Drawn();
  for (int x = 0; x < 500; x += 5) {
    ASSERT_FALSE(Loud(image, x)) << x;
  }
}

TEST_F(DetailStripTest, BarsAreTickedAcrossTheWholeHeightAndBeatsAtTheEdges) {
  BeatGrid grid;
  grid.bpm = 120;  // a beat every 50 pixels
  grid.anchorSeconds = 0;
  strip.SetGrid(grid);
  strip.SetPosition(2.0);  // the strip shows 0.5 s to 5.5 s: a bar at 2 s (x 250) and 4 s
  const QImage image = Drawn();
  // Bright: a bar's line or a beat's edge mark; a beat's own line through the middle is faint.
  const auto lit = [&](int x, int y) { return qGray(image.pixel(x, y)) > 100; };
  EXPECT_TRUE(lit(450, 20));  // the bar at 4 s, through the middle
  EXPECT_TRUE(lit(300, 1));   // the beat at 2.5 s, at the top edge
  EXPECT_FALSE(lit(300, 20));
  EXPECT_FALSE(lit(325, 1));  // between beats
}

}  // namespace
