#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// A failed conversion or a value a control refused, with the number and text shown to the user
// ("... Error: 13/Type mismatch").
struct SettingError {
  int number = 0;
  QString text;
};

inline const SettingError kTypeMismatch{13, "Type mismatch"};
inline const SettingError kOverflow{6, "Overflow"};
inline const SettingError kInvalidPropertyValue{380, "Invalid property value"};

template <typename T>
using Converted = std::variant<T, SettingError>;

// A stored text as a decimal number ("." as decimal point, surrounding blanks allowed).
// A text that is no number is a type mismatch.
Converted<double> ToNumber(const QString& text);
// As a whole number of the given width; fractions round half to even, out of range overflows.
Converted<int16_t> ToInt16(const QString& text);
Converted<int32_t> ToInt32(const QString& text);
// An on/off option: any non-zero number is on.
Converted<bool> ToSwitch(const QString& text);
