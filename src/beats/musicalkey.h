#pragma once

#include <QString>

#include <optional>
#include <vector>

// A song's musical key as the analysis stores it, and the ways a DJ writes it.
//
// A key is an int: 0 is no key (not analysed, or no key heard); 1..12 are the major keys on
// C, C#/Db, D, ... B; 13..24 the minor keys on C, C#, D, ... B (so key 10 is A major and key 22
// A minor). This is the numbering of the key detector the analysis uses.
//
// Notations:
//  - Camelot: the wheel of fifths numbered 1..12, B for major and A for minor; 8B is C major,
//    8A is A minor, one step round the wheel is a fifth.
//  - Open Key: the same wheel numbered from C major: 1d is C major, 1m is A minor.
//  - Musical: the note and "m" for minor, with the sharps and flats DJs read: "C", "F#", "Bb",
//    "Am", "F#m", "Ebm".
enum class KeyNotation { Camelot, OpenKey, Musical };

inline constexpr int kNoKey = 0;
inline constexpr int kKeyCount = 24;

// Whether `key` names a key (1..24).
bool IsKey(int key);
// The key written in `notation`; empty for no key or a number that names none.
QString KeyText(int key, KeyNotation notation);
// The key `text` writes in any of the three notations, case-insensitive, spaces round it
// ignored; Musical also takes "#"/"b" either way round the wheel ("D#m" and "Ebm"), "min",
// "minor", "maj" and "major". Nothing when the text names no key.
std::optional<int> ParseKey(const QString& text);
// The keys that mix in harmony with `key`: the key itself, the keys one step either way round
// the Camelot wheel in the same mode, and its relative key (the other mode, same number).
// Empty for no key.
std::vector<int> CompatibleKeys(int key);
bool KeysCompatible(int a, int b);
