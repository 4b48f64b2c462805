#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class ServerPlayer;

// Deck numbering everywhere: 0 is deck A ("Player A"), 1 is deck B ("Player B").
inline constexpr int kDeckA = 0;
inline constexpr int kDeckB = 1;
inline constexpr int kDeckCount = 2;

// A deck's volume fade (slider positions, 0 to 6000).
struct FadeRecord {
  int16_t FadeLevel = 0;   // next slider position to apply
  int16_t FadeTarget = 0;  // where the fade ends
  int16_t FadeStep = 0;    // change per tick: -50 or +50
  int16_t FadeSaved = 0;   // slider position remembered by the last fade-out; 0 until the first
  bool FadeLands = false;  // the fade ends exactly on its target (automix's fades)
};

// What the configuration's crossfade options ask of the decks and automix (copies of the
// preferences XFadingPos, AutoFade, AutoPunchIn and StopOnPunchOut).
struct CrossfadeOptions {
  bool FromPunchOut = false;    // automix counts its windows from a song's punch-out
  bool AutoFade = false;        // automix fades the outgoing deck out and the incoming one in
  bool AutoPunchIn = false;     // a loaded song stands at its punch-in, the cue point there
  bool StopOnPunchOut = false;  // a deck stops when it reaches its song's punch-out
};

// The state the deck procedures work on, held once by the session. Every element starts at
// zero, empty or no player. The players themselves are owned by the session (OwnedPlayers);
// these are non-owning references that are cleared before the players are released.
struct DeckState {
  std::array<ServerPlayer*, kDeckCount> DeckPlayers{};
  std::array<int16_t, kDeckCount> DeckSong{};  // song table index of the deck's song; 0 none
  // The song the tap-tempo window edits: positive from a deck's tempo button, negated from the
  // properties dialog; 0 none.
  int16_t BPMSongIdx = 0;
  ServerPlayer* PresetPlayer = nullptr;
  std::array<bool, kDeckCount> DeckOpen{};
  // The speed factor last given to the deck's player (pitch slider, tempo match, 1 on a load).
  std::array<double, kDeckCount> DeckRate{{1.0, 1.0}};
  std::array<double, kDeckCount> DeckCuePos{};     // seconds Cue returns to
  std::array<double, kDeckCount> DeckDuration{};   // seconds; 0 before the first open
  std::array<int16_t, kDeckCount> NextArmed{};     // automix state
  std::array<int16_t, kDeckCount> DeckCueIndex{};  // cue point (1 to 10) last jumped to
  std::array<FadeRecord, kDeckCount> FadeState{};
  QString MarqueeText;  // scrolled in the minimized caption
  int16_t MarqueePos = 0;
  int16_t LastPreset = 0;            // 1 to 4, 0 none
  int16_t LiveCrossfadeSeconds = 0;  // copy of the preference XFading
  CrossfadeOptions LiveCrossfadeOptions;
  // The order of the decks' loads and starts, which automix reads to tell what the DJ did from
  // what it did itself: each file a deck's player takes, and the first run of each such song,
  // gets the next number of DeckEvents.
  uint32_t DeckEvents = 0;
  std::array<uint32_t, kDeckCount> DeckLoadedAt{};   // the deck's last load; 0 none
  std::array<uint32_t, kDeckCount> DeckStartedAt{};  // the first run of that song; 0 not yet
  // The slider position an automatic fade-out started from, given back at the deck's next load.
  std::array<std::optional<int16_t>, kDeckCount> VolumeBeforeAutoFade{};
};
