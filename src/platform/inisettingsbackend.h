#pragma once

#include "platform/settingsbackend.h"

#include <QString>

// The settings file ~/.config/Korvel/Korvel.ini (INI, one group per section). Each write is
// flushed at once; QSettings replaces the file through a temporary file, so a crash leaves
// the old or the new file whole.
class IniSettingsBackend : public SettingsBackend {
public:
  // The per-user file of the application.
  IniSettingsBackend();
  // A file of one's own choosing (tests).
  explicit IniSettingsBackend(const QString& filePath);

  std::optional<QString> Read(const QString& section, const QString& key) const override;
  bool Write(const QString& section, const QString& key, const QString& text) override;

  QString filePath() const { return filePath_; }

private:
  QString filePath_;
};
