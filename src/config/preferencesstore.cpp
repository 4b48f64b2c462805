#include "config/preferencesstore.h"

#include "platform/settingsbackend.h"

QString PreferencesStore::ReadSetting(const QString& section, const QString& key,
                                      const QString& defaultText) const {
  return backend_.Read(section, key).value_or(defaultText);
}

bool PreferencesStore::WriteSetting(const QString& section, const QString& key,
                                    const QString& text) {
  const FileSaveResult result = backend_.Write(section, key, text);
  if (watcher_) watcher_(backend_.Location(), result);
  return result.saved;
}

QString PreferencesStore::Read(const PreferenceKey& key) const {
  return ReadSetting(key.section, key.key, key.defaultText);
}

bool PreferencesStore::Write(const PreferenceKey& key, const QString& text) {
  return WriteSetting(key.section, key.key, text);
}
