#pragma once

#include "platform/filetyperegistry.h"

#include <QString>

#include <optional>
#include <variant>

// A value read from the file-type registry: a text, a 32-bit number, or empty. It counts as empty
// when it does not exist, cannot be read, is an empty text or is the number 0.
class RegistryValue {
public:
  RegistryValue() = default;
  explicit RegistryValue(QString text) : value_(std::move(text)) {}
  explicit RegistryValue(qint32 number) : value_(number) {}

  bool IsEmpty() const;
  // The text, or the number in decimal; empty for an empty value.
  QString Text() const;

private:
  std::variant<std::monostate, QString, qint32> value_;
};

// The small reader the type lookups use over the platform's registry.
class RegistryReader {
public:
  explicit RegistryReader(const FileTypeRegistry& registry) : registry_(registry) {}

  // The value valueName (empty: the default value) of keyPath under hive, with a trailing
  // character of code 0 dropped; empty when there is none.
  RegistryValue RegReadValue(RegistryHive hive, const QString& keyPath,
                             const QString& valueName) const;
  // A stored value read by its type: texts as they are (an expandable text with every
  // "%SystemRoot%", exactly so written, replaced by the Windows folder), anything else as a
  // number.
  RegistryValue RegQueryTypedValue(const std::optional<RegistryData>& stored) const;
  // The platform's main folder, without a trailing separator.
  QString GetWindowsFolder() const;
  // The folder of the standard icon module, with a separator appended.
  QString GetSystemFolder() const;

private:
  const FileTypeRegistry& registry_;
};
