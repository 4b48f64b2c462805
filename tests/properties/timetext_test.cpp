#include "properties/timetext.h"

#include <gtest/gtest.h>

namespace {

struct TimeCase {
  double seconds;
  const char* text;
};

class TimeTextTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeTextTest, FormatsAndReadsBack) {
  const TimeCase c = GetParam();
  EXPECT_EQ(FormatTime(c.seconds), c.text);
  // Read back, the time lies at most a hundredth below the one formatted, and formats the same.
  const double back = ParseTime(c.text);
  EXPECT_LE(back, c.seconds + 1e-9);
  EXPECT_GT(back, c.seconds - 0.01);
  EXPECT_EQ(FormatTime(back), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Times, TimeTextTest,
    ::testing::Values(TimeCase{61.5, "01:01:50"}, TimeCase{0, "00:00:00"},
                      // Hundredths are cut down, never carried into a 0 of the same second.
                      TimeCase{59.995, "00:59:99"}, TimeCase{12.995, "00:12:99"},
                      TimeCase{123.45, "02:03:45"}, TimeCase{0.29, "00:00:29"},
                      // A two-hour mix keeps its minutes.
                      TimeCase{6000.5, "100:00:50"}, TimeCase{7322.07, "122:02:07"}));

TEST(TimeTextTest, ReadsTheFieldsByTheirColons) {
  EXPECT_DOUBLE_EQ(ParseTime("02:03:45"), 123.45);
  EXPECT_DOUBLE_EQ(ParseTime("100:00:50"), 6000.5);
  EXPECT_DOUBLE_EQ(ParseTime("1:2:3"), 62.03);
  EXPECT_DOUBLE_EQ(ParseTime("xx:03:45"), 3.45);  // a field that is no number counts as 0
}

TEST(TimeTextTest, TextThatIsNoTimeGivesZero) {
  EXPECT_EQ(ParseTime(""), 0);
  EXPECT_EQ(ParseTime("Cannot preview this file"), 0);
  EXPECT_EQ(ParseTime("01:02"), 0);
}

TEST(TimeTextTest, ANegativeOrEndlessTimeShowsAsZero) {
  EXPECT_EQ(FormatTime(-0.01), "00:00:00");
  EXPECT_EQ(FormatTime(std::numeric_limits<double>::quiet_NaN()), "00:00:00");
  EXPECT_EQ(FormatTime(std::numeric_limits<double>::infinity()), "00:00:00");
}

TEST(TimeTextTest, EveryHundredthOfAnHourComesBackAsItWas) {
  for (int hundredths = 0; hundredths < 360000; ++hundredths) {
    const QString text = FormatTime(hundredths / 100.0);
    ASSERT_EQ(FormatTime(ParseTime(text)), text) << hundredths;
  }
}

}  // namespace
