#pragma once

#include "config/preferencekeys.h"

class PreferencesStore;

// The configuration's "Level songs to ... LUFS" option, on its Mixer page: whether the decks'
// songs are levelled (LevelSongs, off at first) and to what loudness (LevelTarget, whole LUFS).
// Read on opening, written on OK.
class LevelingChoice {
public:
  static constexpr int kMinTargetLufs = prefs::LevelTarget.minimum;
  static constexpr int kMaxTargetLufs = prefs::LevelTarget.maximum;

  void Open(const PreferencesStore& store);
  // Writes both settings; returns how many writes failed.
  int Apply(PreferencesStore& store) const;

  bool Checked() const { return checked_; }
  void Clicked(bool checked) { checked_ = checked; }
  int TargetLufs() const { return targetLufs_; }
  // Held to kMinTargetLufs..kMaxTargetLufs.
  void TargetChosen(int lufs) { targetLufs_ = prefs::LevelTarget.HeldToRange(lufs); }

private:
  bool checked_ = false;
  int targetLufs_ = -14;
};
