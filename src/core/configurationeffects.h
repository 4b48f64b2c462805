#pragma once

class ConsoleControls;
class PreferencesStore;
struct DeckState;

// What the configuration's OK does to the running decks, at once and without a restart: both
// deck volume fader timers tick every `fadeTimingMs`, and automix's live crossfade length is
// read back from the store's XFading, held to 0..10 (a value that is no number leaves the
// length as it was).
void ApplyConfiguration(const PreferencesStore& store, int fadeTimingMs, ConsoleControls& controls,
                        DeckState& decks);
