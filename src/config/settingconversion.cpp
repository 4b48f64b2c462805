/*
 * Turns stored setting texts into numbers and switches, returning a SettingError instead of
 * throwing. ToNumber parses C-locale decimals, ToWhole rounds and range-checks them for each
 * integer width, and ToSwitch treats any non-zero number as on.
 */
#include "config/settingconversion.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

template <typename T>
Converted<T> ToWhole(const QString& text) {
  const Converted<double> number = ToNumber(text);
  if (const auto* error = std::get_if<SettingError>(&number)) {
    return *error;
  }
  // Halves go to the even neighbour, as whole-number conversion always has here.
  const double rounded = std::nearbyint(std::get<double>(number));
  // The range is checked after rounding: for int16_t, 32767.4 gives 32767, but 32767.6 gives 32768
  // and overflows.
  if (rounded < std::numeric_limits<T>::min() || rounded > std::numeric_limits<T>::max()) {
    return kOverflow;
  }
  return static_cast<T>(rounded);
}

}  // namespace

Converted<double> ToNumber(const QString& text) {
  bool ok = false;
  const double value = QLocale::c().toDouble(text.trimmed(), &ok);
  // A text that parses to a non-finite value counts as a type mismatch, not an overflow.
  if (!ok || !std::isfinite(value)) {
    return kTypeMismatch;
  }
  return value;
}

Converted<int16_t> ToInt16(const QString& text) { return ToWhole<int16_t>(text); }

Converted<int32_t> ToInt32(const QString& text) { return ToWhole<int32_t>(text); }

Converted<bool> ToSwitch(const QString& text) {
  const Converted<double> number = ToNumber(text);
  if (const auto* error = std::get_if<SettingError>(&number)) {
    return *error;
  }
  return std::get<double>(number) != 0.0;
}
