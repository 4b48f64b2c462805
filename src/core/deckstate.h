#pragma once

#include <QString>

#include <array>
#include <cstdint>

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
  std::array<double, kDeckCount> DeckCuePos{};     // seconds Cue returns to
  std::array<double, kDeckCount> DeckDuration{};   // seconds; 0 before the first open
  std::array<int16_t, kDeckCount> NextArmed{};     // automix state
  std::array<int16_t, kDeckCount> DeckCueIndex{};  // cue point (1 to 10) last jumped to
  std::array<FadeRecord, kDeckCount> FadeState{};
  QString MarqueeText;  // scrolled in the minimized caption
  int16_t MarqueePos = 0;
  int16_t LastPreset = 0;            // 1 to 4, 0 none
  int16_t LiveCrossfadeSeconds = 0;  // copy of the preference XFading
};
