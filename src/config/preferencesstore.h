#pragma once

#include "config/preferencekeys.h"

#include "platform/atomicfile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class SettingsBackend;

// Korvel's named text values. Reading an absent key gives its default as text; typed reading
// is the caller's (see settingconversion.h).
class PreferencesStore {
public:
  explicit PreferencesStore(SettingsBackend& backend) : backend_(backend) {}

  QString ReadSetting(const QString& section, const QString& key, const QString& defaultText) const;
  // False when the value could not be stored.
  bool WriteSetting(const QString& section, const QString& key, const QString& text);

  QString Read(const PreferenceKey& key) const;
  bool Write(const PreferenceKey& key, const QString& text);

  // Told of every write: where the settings are kept and how the write went.
  using WriteWatcher = std::function<void(const QString& location, const FileSaveResult& result)>;
  void SetWriteWatcher(WriteWatcher watcher) { watcher_ = std::move(watcher); }

  // Told after each stored write of the key, for as long as `context` lives; any number of
  // parts may watch a key.
  // Watching changes nothing stored, so a reader may watch.
  void WatchKey(const PreferenceKey& key, const QObject* context,
                std::function<void()> written) const;

private:
  struct KeyWatch {
    QString section;
    QString key;
    QPointer<const QObject> context;
    std::function<void()> written;
  };
  void TellWritten(const QString& section, const QString& key);

  SettingsBackend& backend_;
  WriteWatcher watcher_;
  mutable std::vector<KeyWatch> keyWatches_;
};

// A whole-number key as the program uses it: held to the key's range; a text that is no whole
// number of 32 bits reads as the key's default.
int ReadInRange(const PreferencesStore& store, const PreferenceKey& key);
// An on/off key: any non-zero number is on; a text that is no number reads as the key's default.
bool ReadSwitch(const PreferencesStore& store, const PreferenceKey& key);
