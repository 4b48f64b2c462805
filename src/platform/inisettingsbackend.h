#pragma once

#include "platform/settingsbackend.h"

#include <QString>

// A settings file (INI, one group per section), ~/.config/Korvel/Korvel.ini for the program. Each
// write is flushed at once; QSettings replaces the file through a temporary file, so a crash leaves
// the old or the new file whole.
class IniSettingsBackend : public SettingsBackend {
public:
  explicit IniSettingsBackend(const QString& filePath);

  std::optional<QString> Read(const QString& section, const QString& key) const override;
  bool Write(const QString& section, const QString& key, const QString& text) override;

  QString FilePath() const { return filePath_; }

private:
  QString filePath_;
};
