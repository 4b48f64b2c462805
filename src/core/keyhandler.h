#pragma once

#include <QObject>
#include <QString>

class Console;
class ControlSurface;
class PlaylistModel;

// Every key pressed in the main window, whichever of its controls has the focus, comes here
// first, as a virtual-key code (virtualkeys.h) and the modifier state (shiftstate.h), and sets
// the control the key map (keymap.h) binds it to. After each key both decks' time displays are
// refreshed; a control that refuses ends the key there, without the refresh. A held key repeats
// only the controls that repeat (jumps, volume steps); Ctrl+Shift with a key is the search by
// first letter.
//
// Keys that ask a window for something (properties, browser, mixer, playlist panel, banner) set
// controls whose requests the control surface signals.
class KeyHandler : public QObject {
  Q_OBJECT
public:
  enum class KeyPress { First, Repeat };

  KeyHandler(ControlSurface& surface, PlaylistModel& rows, Console& console,
             QObject* parent = nullptr);

  // keyCode: a virtual-key code; shift: the modifier state (1 Shift, 2 Ctrl, 4 Alt).
  void Form_KeyDown(int keyCode, int shift, KeyPress press = KeyPress::First);
  // A click on a deck's transport picture (cue, play, back) sets the deck's Cue, Play or Back.
  void TransportClicked(int deck, int image);
  // Selects the next row, after the selected one and round from the top, whose text in the sort
  // column starts with letter (lower case), and scrolls it into view. False when no row is
  // selected; true otherwise, also when no row matches and nothing changes.
  bool JumpToLetter(const QString& letter);

private:
  // Sets the key's control; false when it refused, which ends the key.
  bool Act(int keyCode, int shift, KeyPress press);

  ControlSurface& surface_;
  PlaylistModel& rows_;
  Console& console_;
};
