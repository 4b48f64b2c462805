#pragma once

#include "deck/controltable.h"
#include "deck/decks.h"
#include "desktop/desktopplayer.h"

#include <cstdint>

class Automix;
class ControlSurface;
class PreferencesStore;
class SongTable;

// The decks as the desktop sees them. The deck that is heard is the running one (of two, the
// louder; of two as loud, the one started last); with none running, the one that was heard
// last, while it holds its song. The transport acts only while "Media keys and desktop controls
// may control Korvel" (MediaKeys) is ticked, read at each request, so a stray media key never
// touches a live set unless the DJ allowed it:
//  - Play runs the heard deck, paused; Pause pauses every running deck; PlayPause is Pause
//    while a deck runs, else Play;
//  - Stop returns every running deck to its cue position, paused (as Cue does);
//  - Next starts on the other deck the song automix takes after the heard one.
class DesktopDecks : public DesktopPlayer {
public:
  DesktopDecks(const Decks& decks, const SongTable& songs, ControlSurface& surface,
               Automix& automix, const PreferencesStore& store);

  Status PlaybackStatus() const override;
  Song Heard() const override;
  double PositionSeconds() const override;
  double Rate() const override;
  bool MayControl() const override;

  void Play() override;
  void Pause() override;
  void PlayPause() override;
  void Stop() override;
  void Next() override;

  // Something the decks' events do not tell changed: a song's tags or data, a deck's volume, or
  // whether the desktop may control Korvel.
  void Refresh() { emit changed(); }

private:
  bool IsRunning(int deck) const;
  // The deck heard now, or last; -1 when it holds no song.
  int HeardDeck() const;
  // Pause and Stop: the deck's Play (which pauses) or Cue button on every running deck.
  void PressOnRunningDecks(Control button);
  // The deck's Play or Cue button, as the console's would be pressed.
  void Press(int deck, Control button);

  const Decks& decks_;
  const SongTable& songs_;
  ControlSurface& surface_;
  Automix& automix_;
  const PreferencesStore& store_;
  mutable int lastHeard_ = -1;  // followed as the desktop looks
};
