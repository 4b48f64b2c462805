#include "properties/timetext.h"

#include "library/textconversion.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// A time read back from its own text is m * 60 + s + h / 100, which a double may hold a hair
// below the hundredth it names; this much is added before cutting down so the text comes out
// the same again.
constexpr double kHundredthSlack = 1e-6;
// Far beyond any song (three centuries); keeps the count of hundredths inside its integer.
constexpr double kLongestSeconds = 1e10;

QString TwoDigits(int64_t value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString FormatTime(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0) {
    return QStringLiteral("00:00:00");
  }
  const double held = std::min(seconds, kLongestSeconds);
  const auto hundredths = static_cast<int64_t>(std::floor(held * 100 + kHundredthSlack));
  return TwoDigits(hundredths / 6000) + u':' + TwoDigits(hundredths / 100 % 60) + u':' +
         TwoDigits(hundredths % 100);
}

double ParseTime(const QString& text) {
  const QStringList fields = text.split(u':');
  if (fields.size() != 3) {
    return 0;
  }
  return LeadingNumber(fields[0]) * 60 + LeadingNumber(fields[1]) + LeadingNumber(fields[2]) / 100;
}
