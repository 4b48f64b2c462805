#pragma once

#include "deck/decks.h"
#include "library/songloader.h"

#include <QString>

#include <cstdint>
#include <optional>

struct SongRecord;
class ConsoleControls;
class PlaylistModel;
class QTimer;
class ServerPlayer;
class SongTable;

// Loads songs onto the two decks and runs their transport: Play/Pause, Cue, Back, and the deck
// players' OpenComplete and Error events. It keeps each deck's text lines, lamps, status word
// and tempo in the console controls.
//
// Per deck: empty -> loading (LoadSong; not open, "BUSY") -> open (OpenComplete; at 0, cue lamp
// lit) -> running or paused (PlayButton) -> open again at the cue position (CueButton). A new
// load returns to loading from any state; an Error empties the deck (no length, lamps off, time,
// bar and marks cleared) and shows the error until the next load.
// A step the player refuses ends the operation there, quietly.
class DeckTransport : public SongLoader {
public:
  DeckTransport(Decks& decks, SongTable& songs, ConsoleControls& controls, PlaylistModel& playlist,
                QTimer& automixTimer);

  // Shows the song whose row key is given on the deck and, with its file, hands the file to the
  // deck's player with the song's (or the locked slider's) volume and normal speed. Loading never
  // starts playback. InfoOnly refreshes the lines, tempo, DeckSong and row selection only,
  // leaving playback undisturbed.
  void LoadSong(const QString& rowKey, int deck, DeckLoad load) override;
  // Shows the deck's song's title, artist, folder and tempo again (new tags arrived), leaving
  // playback and the playlist's selection alone.
  void ShowSongTexts(int deck);
  // Runs or pauses the deck; on a deck with no open file loads the selected playlist row. A run
  // given an output frame starts at that frame of the output's clock (automix on the beat).
  void PlayButton(int deck, std::optional<std::int64_t> atOutputFrame = std::nullopt);
  // Returns an open deck to its cue position and leaves it paused there.
  void CueButton(int deck);
  // Back to the start: position and cue position 0, on an open deck only.
  void BackButton(int deck);
  // Position and cue position to 0 without asking whether a file is open (the Ctrl+Z / Ctrl+N
  // keys); a player that refuses the position, as one without an open file does, keeps both.
  void ReturnToStart(int deck);

  // Events of the deck's player.
  void OpenComplete(int deck);
  void Error(int deck, int code, const QString& description);
  // With Stop On PunchOut, a running deck whose position has just reached its song's punch-out
  // pauses there. Called on each of the player's Timer events.
  void StopAtPunchOut(int deck, double positionSeconds);
  // On each Timer, before StopAtPunchOut: a deck whose player stopped at the end of its file
  // has ended.
  void FollowEnd(int deck, double positionSeconds);
  // Before each Timer: a player that finds a song's real length after the open (decoding
  // reached an end the file did not state) changes its Duration; the deck's length follows.
  void FollowDuration(int deck);

  // The whole tempo with at least three digits: 96.5 gives "096", 0 gives "000".
  static QString TempoText(float bpm);
  // The tempo a song is heard at when played at `rate`, as TempoText; a detected tempo the user
  // has not kept is marked with a leading "~".
  static QString HeardTempoText(const SongRecord& song, double rate);
  // Longest part of an error description shown on the artist line; the rest goes below.
  static constexpr int kErrorLineLength = 45;

private:
  ServerPlayer* Player(int deck) const;
  // The deck's player took a new file: its order among the decks' loads, its cue stepping from
  // the first cue point, and the slider an automatic fade-out left at silence given back.
  void NoteNewSong(int deck);
  void ShowSongLines(int deck, const SongRecord& song);
  // The deck stands stopped and empty: no length, lamps off, time 00:00:00, bar and marks gone.
  void ClearDeck(int deck);

  Decks& decks_;
  SongTable& songs_;
  ConsoleControls& controls_;
  PlaylistModel& playlist_;
  QTimer& automixTimer_;
};
