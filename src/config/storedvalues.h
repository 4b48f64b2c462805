#pragma once

class PreferencesStore;
struct PreferenceKey;

// Stored settings as a control takes them, so that a hand-edited or damaged settings file never
// puts a value outside what the program can do: a number is held inside [minimum, maximum], and
// a text that is no number (or no switch) reads as the key's default, as if nothing were stored.
int StoredPosition(const PreferencesStore& store, const PreferenceKey& key, int minimum,
                   int maximum);
bool StoredSwitch(const PreferencesStore& store, const PreferenceKey& key);
