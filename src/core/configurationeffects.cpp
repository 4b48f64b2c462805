#include "core/configurationeffects.h"

#include "config/preferencesstore.h"
#include "config/settingconversion.h"
#include "core/consolecontrols.h"
#include "core/deckstate.h"

void ApplyConfiguration(const PreferencesStore& store, int fadeTimingMs, ConsoleControls& controls,
                        DeckState& decks) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // The dialog's slider only offers 1 to 100 ms, which the controls always take.
    (void)controls.TrySetFaderIntervalMs(deck, fadeTimingMs);
  }
  const Converted<int16_t> seconds = ToInt16(store.Read(prefs::XFading));
  if (std::holds_alternative<int16_t>(seconds)) {
    decks.LiveCrossfadeSeconds =
        static_cast<int16_t>(prefs::XFading.HeldToRange(std::get<int16_t>(seconds)));
  }
}
