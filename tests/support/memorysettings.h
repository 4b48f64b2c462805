/*
 * Keeps settings in a map keyed by section and key joined with a slash. Write logs every key it is
 * given, even a failing one. A failing key leaves the stored value unchanged and is matched by key
 * alone, in any section.
 */
#pragma once

#include "platform/settingsbackend.h"

#include <QMap>
#include <QSet>

// Settings held in memory; keys can be made to fail on write.
class MemorySettings : public SettingsBackend {
public:
  std::optional<QString> Read(const QString& section, const QString& key) const override {
    const auto found = values.find(section + "/" + key);
    if (found == values.end()) {
      return std::nullopt;
    }
    return *found;
  }
  FileSaveResult Write(const QString& section, const QString& key, const QString& text) override {
    writes.append(key);
    if (failingKeys.contains(key)) {
      return {false, QStringLiteral("No space left on device")};
    }
    values[section + "/" + key] = text;
    return {true, QString()};
  }
  QString Location() const override { return QStringLiteral("memory"); }
  // Set always stores under the Preferences section, so Read("Preferences", key) returns it.
  void Set(const QString& key, const QString& text) { values["Preferences/" + key] = text; }

  QMap<QString, QString> values;
  QSet<QString> failingKeys;
  QStringList writes;
};
