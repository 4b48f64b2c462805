/*
 * Checks that TimeDigits repaints only the area of the characters whose text changed. A subclass
 * collects every painted region. Each step clears that record, sets new text, waits briefly, then
 * checks the bounding box of what was painted.
 */
#include "core/ui/timedigits.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>

#include <algorithm>

namespace {

// Time digits that remember the regions they were asked to paint.
class RecordingDigits : public TimeDigits {
public:
  using TimeDigits::TimeDigits;
  // Union of every region painted since the test last cleared it.
  QRegion painted;

protected:
  void paintEvent(QPaintEvent* event) override {
    // Regions add up, so several paint events during one wait all count.
    painted += event->region();
    TimeDigits::paintEvent(event);
  }
};

TEST(TimeDigitsTest, ANewTextRepaintsOnlyTheCharactersThatChanged) {
  RecordingDigits digits;
  QFont font = digits.font();
  font.setPointSizeF(27.75);
  digits.setFont(font);
  digits.resize(170, 45);
  digits.SetText("00:01:26");
  digits.show();
  // Showing the widget paints everything; waiting here keeps that first full paint out of the
  // first step's record.
  ASSERT_TRUE(WaitFor([&] { return !digits.painted.isEmpty(); }));

  enum Repainted { Nothing, RightEnd, Middle, WholeLine };
  const struct {
    const char* text;
    Repainted repainted;
  } steps[] = {
      {"00:01:27", RightEnd},  // the hundredths
      {"00:02:27", Middle},    // a digit in the middle
      {"00:02:27", Nothing},
      {"-01:-05:-25", WholeLine},  // another width
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.text);
    digits.painted = QRegion();
    digits.SetText(step.text);
    // The result is not checked: unchanged text brings no paint, so this wait simply runs out its
    // 200 limit.
    WaitFor([&] { return !digits.painted.isEmpty(); }, 200);
    EXPECT_EQ(digits.Text(), step.text);
    const QRect area = digits.painted.boundingRect();
    switch (step.repainted) {
      case Nothing:
        EXPECT_TRUE(area.isEmpty());
        break;
      case WholeLine:
        EXPECT_EQ(area.right(), digits.rect().right());
        // The left bound assumes the text ends at the right edge; max clamps it to 0 when the text
        // is wider than the widget.
        EXPECT_LE(area.left(),
                  std::max(0, digits.width() - QFontMetrics(font).horizontalAdvance(step.text)));
        break;
      case RightEnd:
      case Middle:
        ASSERT_FALSE(area.isEmpty());
        EXPECT_LT(area.width(), digits.width() / 3);
        // Only the change to the last digits may reach the right edge; a change in the middle must
        // stop short of it.
        EXPECT_EQ(area.right() == digits.rect().right(), step.repainted == RightEnd);
        break;
    }
    // Only the rows of the characters: the margins above and below them are left alone.
    if (!area.isEmpty()) {
      EXPECT_GT(area.top(), 0);
      EXPECT_LT(area.bottom(), digits.rect().bottom());
    }
  }
}

}  // namespace
