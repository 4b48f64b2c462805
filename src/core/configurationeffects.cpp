/*
 * Carries the configuration dialog's stored choices onto the running decks. It reads the crossfade
 * options and the levelling target back from the preferences store through ReadInRange and
 * ReadSwitch.
 */
#include "core/configurationeffects.h"

#include "config/configdialog.h"
#include "config/preferencesstore.h"
#include "deck/decks.h"

void ApplyConfiguration(const PreferencesStore& store, int fadeTimingMs, Decks& decks) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Held to the dialog's range, which the controls always take.
    (void)decks[deck].TrySetFaderIntervalMs(prefs::FadeTiming.HeldToRange(fadeTimingMs));
  }
  // The crossfade length comes back already held to its key's range before it is narrowed to
  // int16_t.
  decks.LiveCrossfadeSeconds = static_cast<int16_t>(ReadInRange(store, prefs::XFading));
  decks.LiveCrossfadeOptions = StoredCrossfadeOptions(store);
}

CrossfadeOptions StoredCrossfadeOptions(const PreferencesStore& store) {
  CrossfadeOptions options;
  // Only the stored PunchOut position sets FromPunchOut; any other position leaves it false.
  options.FromPunchOut = ReadInRange(store, prefs::XFadingPos) == ConfigDialog::PunchOut;
  options.AutoFade = ReadSwitch(store, prefs::AutoFade);
  options.AutoPunchIn = ReadSwitch(store, prefs::AutoPunchIn);
  options.StopOnPunchOut = ReadSwitch(store, prefs::StopOnPunchOut);
  options.BeatMatched = ReadSwitch(store, prefs::BeatMatchedCrossfades);
  return options;
}

std::optional<double> StoredLevelingTarget(const PreferencesStore& store) {
  // With levelling off no target is given, whatever LevelTarget holds.
  if (!ReadSwitch(store, prefs::LevelSongs)) {
    return std::nullopt;
  }
  return ReadInRange(store, prefs::LevelTarget);
}
