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
// The requests of windows (properties, browser, mixer, playlist panel, banner) are the control
// surface's, passed on as the keys' own.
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

signals:
  // Alt+Enter with a selected row.
  void propertiesRequested(const QString& key);
  // F5: as a click on "Mixer".
  void mixerRequested();
  // F6: as a press without Shift on "Explorer": the playlist panel opens or closes.
  void playlistPanelRequested();
  // F7: the media browser.
  void browserRequested();
  // The title banner with the selected row's title; savedItem: the row's song came from its
  // song data file. The window shows it unless the playlist panel is open.
  void bannerRequested(const QString& title, bool savedItem);

private:
  // Sets the key's control; false when it refused, which ends the key.
  bool Act(int keyCode, int shift, KeyPress press);

  ControlSurface& surface_;
  PlaylistModel& rows_;
  Console& console_;
};
