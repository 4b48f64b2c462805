#pragma once

#include <functional>

class PlaylistDisplay;
class SongLibrary;
class SongTable;

// What the properties dialog and the tempo meter change when they store a song's values: the
// record in the song table, the song's playlist row and data file (in the library), the
// playlist's columns, and the decks that hold the song.
struct SongContext {
  SongTable& songs;
  SongLibrary& library;
  // Fits the playlist's columns after the row changed; null when no list is shown.
  PlaylistDisplay* display = nullptr;
  // RefreshSongOnDecks: every deck holding the song shows its new data, deck A first.
  std::function<void(int songIndex)> refreshSongOnDecks;
};
