/*
 * Tests how byte counts are shown: single file sizes in whole kilobytes, and totals with two
 * decimals, in KB up to one megabyte and in MB above it, using the locale's decimal separator.
 */
#include "browser/sizetext.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

TEST(SizeTextTest, FileSizesInWholeKilobytes) {
  const std::pair<qint64, const char*> cases[] = {
      {0, "0KB"},    {1023, "0KB"},       {1024, "1KB"},
      {2047, "1KB"}, {1263616, "1234KB"}, {5'000'000'000LL, "4882812KB"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(FileSizeText(bytes), text) << bytes;
  }
}

TEST(SizeTextTest, TotalsInKilobytesUntilTheyExceedAMegabyte) {
  // The C locale makes the decimal separator a point, whatever the machine's locale.
  QLocale::setDefault(QLocale::c());
  const std::pair<float, const char*> cases[] = {{0, "0.00KB"},
                                                 {1536, "1.50KB"},
                                                 {1048576, "1024.00KB"},
                                                 {1048577, "1.00MB"},
                                                 {3.5f * 1048576, "3.50MB"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(TotalSizeText(bytes), text) << bytes;
  }
}

TEST(SizeTextTest, TotalsUseTheUsersDecimalSeparatorWithoutGrouping) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TotalSizeText(1048576), "1024,00KB");
  EXPECT_EQ(TotalSizeText(1048577), "1,00MB");
  // The default locale is reset so that later tests are not affected.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
