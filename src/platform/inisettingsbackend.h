#pragma once

#include "platform/settingsbackend.h"

#include <QString>

// A settings file (INI, one group per section), ~/.config/Korvel/Korvel.ini for the program. Each
// write replaces the file at once, whole (SaveFileAtomically): a crash, a full disk or a failing
// device leaves the old file or the new one.
class IniSettingsBackend : public SettingsBackend {
public:
  explicit IniSettingsBackend(const QString& filePath);

  std::optional<QString> Read(const QString& section, const QString& key) const override;
  FileSaveResult Write(const QString& section, const QString& key, const QString& text) override;
  QString Location() const override { return filePath_; }

  QString FilePath() const { return filePath_; }

private:
  QString filePath_;
};
