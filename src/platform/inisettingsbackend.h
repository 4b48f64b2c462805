#pragma once

#include "platform/settingsbackend.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

// A settings file (INI, one group per section), ~/.config/Korvel/Korvel.ini for the program. Each
// write replaces the file at once, whole (SaveFileAtomically): a crash, a full disk or a failing
// device leaves the old file or the new one.
//
// The file is read once, at the first read, and every read after it is answered from memory: the
// program reads its settings many times a second (the desktop's look, the windows' refreshes),
// and only this process writes the file, so what a write stored is what memory holds. A write
// goes to the file and, once stored, replaces what memory holds. Any thread.
class IniSettingsBackend : public SettingsBackend {
public:
  explicit IniSettingsBackend(const QString& filePath);

  std::optional<QString> Read(const QString& section, const QString& key) const override;
  FileSaveResult Write(const QString& section, const QString& key, const QString& text) override;
  QString Location() const override { return filePath_; }

  QString FilePath() const { return filePath_; }

private:
  // Every value, by "section/key".
  using Values = QHash<QString, QString>;

  QString filePath_;
  mutable std::mutex mutex_;
  mutable std::optional<Values> values_;  // guarded by mutex_; nothing until the first read
};
