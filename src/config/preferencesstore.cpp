/*
 * Keeps text settings in a SettingsBackend and reports writes. Read and Write unpack a
 * PreferenceKey into ReadSetting and WriteSetting, which go straight to the backend. Each write is
 * first reported, failed or not, to the one write watcher; only a stored write then runs the key
 * watches whose context still lives. ReadInRange and ReadSwitch convert the stored text and fall
 * back to the key's default text when it does not convert.
 */
#include "config/preferencesstore.h"

#include "config/settingconversion.h"
#include "platform/settingsbackend.h"

#include <algorithm>

QString PreferencesStore::ReadSetting(const QString& section, const QString& key,
                                      const QString& defaultText) const {
  // Only an empty optional from the backend gives defaultText.
  return backend_.Read(section, key).value_or(defaultText);
}

bool PreferencesStore::WriteSetting(const QString& section, const QString& key,
                                    const QString& text) {
  const FileSaveResult result = backend_.Write(section, key, text);
  if (watcher_) {
    watcher_(backend_.Location(), result);
  }
  if (result.saved) {
    TellWritten(section, key);
  }
  return result.saved;
}

void PreferencesStore::WatchKey(const PreferenceKey& key, const QObject* context,
                                std::function<void()> written) const {
  // Duplicates are kept, so the same key and context added twice runs its callback twice per
  // write.
  keyWatches_.push_back({key.section, key.key, context, std::move(written)});
}

void PreferencesStore::TellWritten(const QString& section, const QString& key) {
  // Watches whose context object was destroyed (the QPointer turned null) are dropped only here,
  // at the next stored write.
  keyWatches_.erase(std::remove_if(keyWatches_.begin(), keyWatches_.end(),
                                   [](const KeyWatch& watch) { return !watch.context; }),
                    keyWatches_.end());
  // A copy: a watcher may start watching another key.
  const std::vector<KeyWatch> watches = keyWatches_;
  for (const KeyWatch& watch : watches) {
    // The context is checked again because an earlier callback may have destroyed another
    // watcher's object.
    if (watch.context && watch.section == section && watch.key == key) {
      watch.written();
    }
  }
}

QString PreferencesStore::Read(const PreferenceKey& key) const {
  return ReadSetting(key.section, key.key, key.defaultText);
}

bool PreferencesStore::Write(const PreferenceKey& key, const QString& text) {
  return WriteSetting(key.section, key.key, text);
}

int ReadInRange(const PreferencesStore& store, const PreferenceKey& key) {
  Converted<int32_t> value = ToInt32(store.Read(key));
  if (!std::holds_alternative<int32_t>(value)) {
    value = ToInt32(key.defaultText);
  }
  return key.HeldToRange(std::get<int32_t>(value));
}

bool ReadSwitch(const PreferencesStore& store, const PreferenceKey& key) {
  const Converted<bool> value = ToSwitch(store.Read(key));
  return std::holds_alternative<bool>(value) ? std::get<bool>(value)
                                             : std::get<bool>(ToSwitch(key.defaultText));
}
