#pragma once

#include <algorithm>
#include <climits>

// The one table of everything Korvel remembers between runs (besides the playlist file and the
// song data files). Each key names its section and the text it reads as when absent, and a
// whole number its valid range: a stored value outside it is held to it where it is read.

struct PreferenceKey {
  const char* section;
  const char* key;
  const char* defaultText;
  int minimum = INT_MIN;
  int maximum = INT_MAX;

  constexpr int HeldToRange(int value) const { return std::clamp(value, minimum, maximum); }
};

namespace prefs {

inline constexpr char kPreferences[] = "Preferences";
inline constexpr char kCustomMixer[] = "CustomMixer";
inline constexpr char kAudio[] = "Audio";
inline constexpr char kLibrary[] = "Library";

// Crossfade length in seconds, 0 (off) to 10.
inline constexpr PreferenceKey XFading{kPreferences, "XFading", "5", 0, 10};
// Crossfade point: 0 "Ending Point", 1 "PunchOut".
inline constexpr PreferenceKey XFadingPos{kPreferences, "XFadingPos", "0", 0, 1};
inline constexpr PreferenceKey StopOnPunchOut{kPreferences, "StopOnPunchOut", "0"};
inline constexpr PreferenceKey AutoFade{kPreferences, "AutoFade", "1"};
inline constexpr PreferenceKey AutoPunchIn{kPreferences, "AutoPunchIn", "1"};
// Tick interval of the deck volume faders in milliseconds, 1 to 100.
inline constexpr PreferenceKey FadeTiming{kPreferences, "FadeTiming", "5", 1, 100};
// Volume slider positions, 0 to 6000 (player volume = position - 6000).
inline constexpr PreferenceKey VolA{kPreferences, "VolA", "3000"};
inline constexpr PreferenceKey VolB{kPreferences, "VolB", "3000"};
// Volume lock button: 0 up, 1 pressed.
inline constexpr PreferenceKey VolLock{kPreferences, "VolLock", "0"};
inline constexpr PreferenceKey Player1TimeMode{kPreferences, "Player1TimeMode", "0"};
inline constexpr PreferenceKey Player2TimeMode{kPreferences, "Player2TimeMode", "0"};
// Key lock of deck A and deck B: 0 off, 1 on.
inline constexpr PreferenceKey KeyLock[2] = {
    {kPreferences, "Player1KeyLock", "0"},
    {kPreferences, "Player2KeyLock", "0"},
};
// Preset sample paths: Preset0 is F9 ... Preset3 is F12.
inline constexpr PreferenceKey Preset[4] = {
    {kPreferences, "Preset0", ""},
    {kPreferences, "Preset1", ""},
    {kPreferences, "Preset2", ""},
    {kPreferences, "Preset3", ""},
};
// The folder the media browser showed last.
inline constexpr PreferenceKey LastDir{kPreferences, "LastDir", "c:\\"};
// Mixer device number shared by the four mixer strips.
inline constexpr PreferenceKey Mixer{kCustomMixer, "Mixer", "0"};
// Mixer line bound to strip i: a line's or control's identifier, or for a sound card's mixer its
// element's name and index ("'PCM',0"); -1 means none stored, the strip picks its default line.
inline constexpr PreferenceKey Line[4] = {
    {kCustomMixer, "Line0", "-1", -1},
    {kCustomMixer, "Line1", "-1", -1},
    {kCustomMixer, "Line2", "-1", -1},
    {kCustomMixer, "Line3", "-1", -1},
};
// Levels of Korvel's own mixer (mixer device 0) in thousandths of a fader's travel, 0 to 1000:
// its lines and the Wave volume full, the Bass and Treble shelves flat in the middle.
inline constexpr PreferenceKey LevelMaster{kCustomMixer, "LevelMaster", "1000", 0, 1000};
inline constexpr PreferenceKey LevelDeckA{kCustomMixer, "LevelDeckA", "1000", 0, 1000};
inline constexpr PreferenceKey LevelDeckB{kCustomMixer, "LevelDeckB", "1000", 0, 1000};
inline constexpr PreferenceKey LevelPresets{kCustomMixer, "LevelPresets", "1000", 0, 1000};
inline constexpr PreferenceKey LevelPreview{kCustomMixer, "LevelPreview", "1000", 0, 1000};
inline constexpr PreferenceKey LevelWave{kCustomMixer, "LevelWave", "1000", 0, 1000};
inline constexpr PreferenceKey LevelBass{kCustomMixer, "LevelBass", "500", 0, 1000};
inline constexpr PreferenceKey LevelTreble{kCustomMixer, "LevelTreble", "500", 0, 1000};

// The sound device the playback engine plays through: empty or "pulse" for the PulseAudio or
// PipeWire server, spoken to directly (PortAudio's default device when no server answers);
// "jack" for Korvel's own client of a running JACK server; any other name for that PortAudio
// device.
inline constexpr PreferenceKey AudioDevice{kAudio, "Device", ""};
// Output buffer in milliseconds; 0 lets the engine choose (50 ms on the sound server,
// 10 ms on other devices). A second at most: every press would be heard that late.
inline constexpr PreferenceKey AudioBufferMs{kAudio, "BufferMs", "0", 0, 1000};
// Where the headphones play: "" nowhere, "split" (one stereo device: the master's mono on the
// left, the headphones' mono on the right) or "channels34" (the master on 1/2, the headphones
// on 3/4 of a device with four channels).
inline constexpr PreferenceKey AudioCueOutput{kAudio, "CueOutput", ""};
// On JACK, the ports Korvel's master (master_l, master_r) and headphones (cue_l, cue_r) are
// connected to at start, as JACK port names separated by commas ("system:playback_1,
// system:playback_2"); empty: the first two physical playback ports for the master, the next two
// for the headphones.
inline constexpr PreferenceKey AudioJackMaster{kAudio, "JackMaster", ""};
inline constexpr PreferenceKey AudioJackCue{kAudio, "JackCue", ""};
// The decks' headphone buttons, 1 pressed.
inline constexpr PreferenceKey CueA{kPreferences, "CueA", "0"};
inline constexpr PreferenceKey CueB{kPreferences, "CueB", "0"};
// The headphones' blend from the cue alone (0) to the master alone (1000), and their level, in
// thousandths of the knob's travel.
inline constexpr PreferenceKey HeadphoneMix{kCustomMixer, "HeadphoneMix", "0", 0, 1000};
inline constexpr PreferenceKey HeadphoneLevel{kCustomMixer, "HeadphoneLevel", "1000", 0, 1000};

// How recordings of the set are kept: "flac16", "flac24" or "wav" (RF64, 24 bits).
inline constexpr PreferenceKey RecordFormat{kPreferences, "RecordFormat", "flac16"};
// "Media keys and desktop controls may control Korvel": 1 lets the desktop's media keys and
// sound menu play, pause and skip; 0 (the default) keeps a live set safe from a stray key.
inline constexpr PreferenceKey MediaKeys{kPreferences, "MediaKeys", "0"};
// "Level songs to ... LUFS": 1 plays each deck's song at LevelTarget, its analysed loudness
// brought there by at most 12 dB either way; 0 (the default) plays songs as they are.
inline constexpr PreferenceKey LevelSongs{kPreferences, "LevelSongs", "0"};
// The loudness songs are levelled to, in whole LUFS, -23 to -8.
inline constexpr PreferenceKey LevelTarget{kPreferences, "LevelTarget", "-14", -23, -8};
// Quantize: 1 lands a deck's cue, and its play from the cue, on the nearest beat of its grid.
inline constexpr PreferenceKey Quantize{kPreferences, "Quantize", "0"};
// "Beat-matched crossfades": 1 (the default) has automix start a song whose tempo suits the
// playing one synced, its first downbeat on a downbeat of the playing song; 0 crossfades as
// the songs come.
inline constexpr PreferenceKey BeatMatchedCrossfades{kPreferences, "BeatMatchedCrossfades", "1"};
// 1 (the default) shows the decks' scrolling detail waveforms in the lower panel; 0 hides them.
inline constexpr PreferenceKey DetailWaveforms{kPreferences, "DetailWaveforms", "1"};
// The folders the collection holds every song of, as a JSON list of paths; empty: the user's
// music folder.
inline constexpr PreferenceKey MusicFolders{kLibrary, "MusicFolders", ""};
// How musical keys are written: 0 Camelot ("8A"), 1 Open Key ("1m"), 2 musical ("Am").
inline constexpr PreferenceKey KeyNotation{kLibrary, "KeyNotation", "0", 0, 2};

}  // namespace prefs
