/*
 * Loads the switch on Open and writes it back as "1" or "0" on Apply, counting a failed write.
 */
#include "config/beatmatchchoice.h"

#include "config/preferencekeys.h"
#include "config/preferencesstore.h"

void BeatMatchChoice::Open(const PreferencesStore& store) {
  checked_ = ReadSwitch(store, prefs::BeatMatchedCrossfades);
}

int BeatMatchChoice::Apply(PreferencesStore& store) const {
  return store.Write(prefs::BeatMatchedCrossfades, checked_ ? "1" : "0") ? 0 : 1;
}
