#pragma once

#include <QObject>
#include <QString>

#include <optional>

class ConsoleControls;
class Decks;
class DeckTimeDisplay;
class SongLibrary;
class SongTable;
struct SongRecord;

// Sends the deck to cue point `cue` (1 to 10) of its song, heard as a short crossfade, and
// shows the cue's description; Cue returns there. False when the cue point is not set or the
// player refused.
bool GoToCuePoint(Decks& decks, const SongTable& songs, ConsoleControls& controls, int deck,
                  int cue);

// Hot cues: each deck's pads 1 to 8 are its song's first eight cue points. A pad whose cue point
// is set sends the deck there at once, heard as a short crossfade (it plays on if it played, or
// stands there); an empty pad sets its cue point where the deck plays and saves the song's data
// file at once; a press with Shift clears it. Cue points 9 and 10 are reached by NextCue alone.
//
// The sound at every cue point of a deck's song is kept decoded, so a jump there plays at once.
class HotCues : public QObject {
  Q_OBJECT
public:
  static constexpr int kPads = 8;
  enum class PadPress { Use, Clear };

  HotCues(Decks& decks, SongTable& songs, SongLibrary& library, ConsoleControls& controls,
          DeckTimeDisplay& display, QObject* parent = nullptr);

  // False when the deck has no song open.
  bool Press(int deck, int pad, PadPress press);
  // The pad's cue point: its time, none when empty or the deck has no song.
  std::optional<double> PadSeconds(int deck, int pad) const;
  QString PadDescription(int deck, int pad) const;

  // The song's cue points were changed elsewhere (the properties dialog).
  void SongChanged(int songIndex);

signals:
  // A pad of the deck was set or cleared, or the deck has a new song.
  void padsChanged(int deck);

private:
  const SongRecord* SongOf(int deck) const;
  bool SetPad(int deck, int pad);
  bool ClearPad(int deck, int pad);
  // Saves the song, redraws the marks and keeps the sound at its cue points decoded.
  void Changed(int deck);
  void KeepCuesReady(int deck);

  Decks& decks_;
  SongTable& songs_;
  SongLibrary& library_;
  ConsoleControls& controls_;
  DeckTimeDisplay& display_;
};
