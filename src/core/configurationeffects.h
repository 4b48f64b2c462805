#pragma once

#include <optional>

class PreferencesStore;
struct CrossfadeOptions;
class Decks;

// What the configuration's OK does to the running decks, at once and without a restart: both
// deck volume fader timers tick every `fadeTimingMs`, and automix's live crossfade length and
// options are read back from the store (numbers held to their keys' ranges).
void ApplyConfiguration(const PreferencesStore& store, int fadeTimingMs, Decks& decks);

// The stored crossfade options; a value that is no switch or number reads as its default.
CrossfadeOptions StoredCrossfadeOptions(const PreferencesStore& store);

// The loudness the decks' songs are levelled to, or none with levelling off.
std::optional<double> StoredLevelingTarget(const PreferencesStore& store);
