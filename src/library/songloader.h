#pragma once

#include <QString>

// Puts a song onto a deck. The decks implement it; adding a song with its load flag set calls it
// with the new row's key.
class SongLoader {
public:
  virtual ~SongLoader() = default;
  // sSongIdx: a playlist row key (":" and the song index); PlayerID: 0 deck A, 1 deck B;
  // UpdateInfoOnly: refresh the deck's lines only, leaving playback alone.
  virtual void LoadSong(const QString& sSongIdx, int PlayerID, bool UpdateInfoOnly) = 0;
};
