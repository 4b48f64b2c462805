#include "core/configurationeffects.h"

#include "config/configdialog.h"
#include "config/preferencesstore.h"
#include "config/storedvalues.h"
#include "core/consolecontrols.h"
#include "core/deckstate.h"

#include <algorithm>

void ApplyConfiguration(const PreferencesStore& store, int fadeTimingMs, ConsoleControls& controls,
                        DeckState& decks) {
  const int intervalMs =
      std::clamp(fadeTimingMs, ConfigDialog::kFadeTimingMinMs, ConfigDialog::kFadeTimingMaxMs);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Inside the dialog's range, which the controls always take.
    (void)controls.TrySetFaderIntervalMs(deck, intervalMs);
  }
  decks.LiveCrossfadeSeconds =
      static_cast<int16_t>(StoredPosition(store, prefs::XFading, 0, ConfigDialog::kXFadingMax));
  decks.LiveCrossfadeOptions = StoredCrossfadeOptions(store);
}

CrossfadeOptions StoredCrossfadeOptions(const PreferencesStore& store) {
  CrossfadeOptions options;
  options.FromPunchOut = StoredPosition(store, prefs::XFadingPos, ConfigDialog::EndingPoint,
                                        ConfigDialog::PunchOut) == ConfigDialog::PunchOut;
  options.AutoFade = StoredSwitch(store, prefs::AutoFade);
  options.AutoPunchIn = StoredSwitch(store, prefs::AutoPunchIn);
  options.StopOnPunchOut = StoredSwitch(store, prefs::StopOnPunchOut);
  return options;
}
