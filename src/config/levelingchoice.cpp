/*
 * Reads the switch and the target held to -23..-8 on Open; Apply attempts both writes and returns
 * how many failed.
 */
#include "config/levelingchoice.h"

#include "config/preferencesstore.h"

void LevelingChoice::Open(const PreferencesStore& store) {
  checked_ = ReadSwitch(store, prefs::LevelSongs);
  targetLufs_ = ReadInRange(store, prefs::LevelTarget);
}

int LevelingChoice::Apply(PreferencesStore& store) const {
  int failed = store.Write(prefs::LevelSongs, checked_ ? "1" : "0") ? 0 : 1;
  failed += store.Write(prefs::LevelTarget, QString::number(targetLufs_)) ? 0 : 1;
  return failed;
}
