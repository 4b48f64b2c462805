/*
 * Reads stored settings for controls, falling back to the key's default text when the stored text
 * does not convert.
 */
#include "config/storedvalues.h"

#include "config/preferencesstore.h"
#include "config/settingconversion.h"

#include <algorithm>

int StoredPosition(const PreferencesStore& store, const PreferenceKey& key, int minimum,
                   int maximum) {
  Converted<int32_t> value = ToInt32(store.Read(key));
  if (!std::holds_alternative<int32_t>(value)) {
    value = ToInt32(key.defaultText);
  }
  // With bounds [1, 100], a stored 250 gives 100 and -3 gives 1.
  return std::clamp<int>(std::get<int32_t>(value), minimum, maximum);
}

bool StoredSwitch(const PreferencesStore& store, const PreferenceKey& key) {
  const Converted<bool> value = ToSwitch(store.Read(key));
  return std::holds_alternative<bool>(value) ? std::get<bool>(value)
                                             : std::get<bool>(ToSwitch(key.defaultText));
}
