#pragma once

#include <QString>

#include <optional>

// What loading a song onto a deck does: show the song and hand its file to the deck's player, or
// only refresh what the deck shows of it, leaving playback alone.
enum class DeckLoad { SongAndFile, InfoOnly };

// The deck a song is loaded onto when it is added (0 deck A, 1 deck B), or none: it only joins
// the playlist.
using LoadOntoDeck = std::optional<int>;
inline constexpr LoadOntoDeck kNoDeckLoad = std::nullopt;

// Puts a song onto a deck. The decks implement it; adding a song with its load flag set calls it
// with the new row's key.
class SongLoader {
public:
  virtual ~SongLoader() = default;
  // rowKey: a playlist row key (":" and the song index); deck: 0 deck A, 1 deck B.
  virtual void LoadSong(const QString& rowKey, int deck, DeckLoad load) = 0;
};
