#pragma once

#include "platform/atomicfile.h"

#include <QString>

#include <optional>

// A per-user store of named text values, addressed by section and key.
class SettingsBackend {
public:
  virtual ~SettingsBackend() = default;
  // The stored text, or nothing when the key (or its section) is absent.
  virtual std::optional<QString> Read(const QString& section, const QString& key) const = 0;
  // Stores the text durably, or says why it could not be written.
  virtual FileSaveResult Write(const QString& section, const QString& key, const QString& text) = 0;
  // Where the values are kept, as the user would look for them.
  virtual QString Location() const = 0;
};
