#pragma once

#include <QString>

#include <optional>

// A per-user store of named text values, addressed by section and key.
class SettingsBackend {
public:
  virtual ~SettingsBackend() = default;
  // The stored text, or nothing when the key (or its section) is absent.
  virtual std::optional<QString> Read(const QString& section, const QString& key) const = 0;
  // Stores the text durably; false when it could not be written.
  virtual bool Write(const QString& section, const QString& key, const QString& text) = 0;
};
