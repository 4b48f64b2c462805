/*
 * Wraps the platform registry for the type lookups. RegReadValue fetches a raw stored value, and
 * RegQueryTypedValue turns it into a RegistryValue according to its type. RegReadValue then drops
 * one trailing character of code 0 from a text. RegistryValue holds a text, a number or nothing,
 * and treats an empty text, the number 0 and nothing alike as empty.
 */
#include "browser/registryreader.h"

bool RegistryValue::IsEmpty() const {
  if (const auto* text = std::get_if<QString>(&value_)) {
    return text->isEmpty();
  }
  if (const auto* number = std::get_if<qint32>(&value_)) {
    return *number == 0;
  }
  return true;
}

QString RegistryValue::Text() const {
  if (IsEmpty()) {
    return QString();
  }
  if (const auto* text = std::get_if<QString>(&value_)) {
    return *text;
  }
  return QString::number(std::get<qint32>(value_));
}

RegistryValue RegistryReader::RegReadValue(RegistryHive hive, const QString& keyPath,
                                           const QString& valueName) const {
  RegistryValue value = RegQueryTypedValue(registry_.QueryValue(hive, keyPath, valueName));
  QString text = value.Text();
  // Only a stored text can reach the chop: a number's decimal form never ends in code 0, and an
  // empty value (the number 0 included) gives empty text, so those return unchanged.
  if (!text.isEmpty() && text.back() == QChar(0)) {
    text.chop(1);
    return RegistryValue(text);
  }
  return value;
}

RegistryValue RegistryReader::RegQueryTypedValue(const std::optional<RegistryData>& stored) const {
  if (!stored) {
    return RegistryValue();
  }
  switch (stored->type) {
    case RegistryType::Text:
    case RegistryType::TextList:
      return RegistryValue(stored->text);
    case RegistryType::ExpandText: {
      QString text = stored->text;
      return RegistryValue(text.replace("%SystemRoot%", GetWindowsFolder(), Qt::CaseSensitive));
    }
    case RegistryType::Number:
      break;
  }
  // Number, and any type not handled above, is read from the number field.
  return RegistryValue(stored->number);
}

QString RegistryReader::GetWindowsFolder() const { return registry_.WindowsFolder(); }

QString RegistryReader::GetSystemFolder() const { return registry_.SystemFolder() + "/"; }
