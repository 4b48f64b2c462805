#pragma once

class MixerDevice;
class PreferencesStore;

// Korvel's own mixer keeps its levels between runs: Master, the decks, presets and preview (its
// lines), Wave, Bass and Treble (its controls), each under a key of its own. They are found on
// the device by name, so a line or control the device lacks is passed over.

// Moves each of them to its stored level (its default when none is stored).
void RestoreMixerLevels(const PreferencesStore& store, MixerDevice& mixer);
// Stores each of their levels; returns how many writes failed.
int SaveMixerLevels(PreferencesStore& store, const MixerDevice& mixer);
