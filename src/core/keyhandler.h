#pragma once

#include <QObject>
#include <QString>

class Console;
class ConsoleControls;
class PlaylistModel;
class PresetPlayer;
class SongTable;
struct DeckState;

// The keyboard map: every key pressed in the main window, whichever of its controls has the
// focus, comes here first, as a virtual-key code (virtualkeys.h) and the modifier state
// (shiftstate.h). The left hand plays deck A (Z X A S D Q W E), the right hand deck B
// (N M H J K Y U I); the editing-block keys move the volume sliders and work the faders; 1 and 2
// load the selected row; F9 to F12 fire the presets. After each key both decks' time displays
// are refreshed; a step the player refuses ends the key there, without the refresh. A held key's
// auto-repeat arrives as repeated presses.
//
// Keys that open windows (properties, browser) or change the lower panel only ask for it through
// the signals below; the windows answer them.
class KeyHandler : public QObject {
  Q_OBJECT
public:
  static constexpr int kVolumeKeyStep = 125;
  static constexpr double kMinuteSeconds = 60;

  KeyHandler(DeckState& decks, const SongTable& songs, ConsoleControls& controls,
             PlaylistModel& rows, Console& console, PresetPlayer& presets,
             QObject* parent = nullptr);

  // keyCode: a virtual-key code; shift: the modifier state (1 Shift, 2 Ctrl, 4 Alt).
  void Form_KeyDown(int keyCode, int shift);
  // A click on a deck's transport picture (cue, play, back) acts as its key: Z or N, X or M,
  // and Ctrl with Z or N for Back, which only acts on a deck with an open song.
  void TransportClicked(int deck, int image);
  // Selects the next row, after the selected one and round from the top, whose text in the sort
  // column starts with letter (lower case), and scrolls it into view. False when no row is
  // selected; true otherwise, also when no row matches and nothing changes.
  bool JumpToLetter(const QString& letter);
  // Asks for the banner with the selected row's title.
  void ShowBanner();
  // Moves the deck to its song's next cue point after the one last jumped to, round from cue 1,
  // and shows the cue's description on the deck's third line. No cue point: nothing happens.
  void NextCuePoint(int deck);

signals:
  // Alt+Enter with a selected row.
  void propertiesRequested(const QString& key);
  // F5: as a click on "Mixer".
  void mixerRequested();
  // F6: as a press without Shift on "Explorer": the playlist panel opens or closes.
  void playlistPanelRequested();
  // F7: the media browser.
  void browserRequested();
  // F8: recording starts or stops.
  void recordRequested();
  // The title banner with the selected row's title; savedItem: the row's song came from its
  // song data file. The window shows it unless the playlist panel is open.
  void bannerRequested(const QString& title, bool savedItem);

private:
  // Acts on a key of the table; false when a step failed, which ends the key.
  bool Act(int keyCode, int shift);
  // The player's position moves by the seconds and is read back into DeckCuePos.
  bool Seek(int deck, double seconds);
  // The player goes to the position and DeckCuePos takes what it reads back.
  bool SetPositionAndCue(int deck, double positionSeconds);
  bool GoToPunchIn(int deck);
  // The editing-block keys: the volume step, or with Ctrl the fader button.
  static constexpr int kNoFade = -1;
  bool VolumeKey(int deck, int step, int faderButton);
  bool StepVolume(int deck, int step);
  bool LoadSelected(int deck, bool ontoRunningDeck);
  bool LoadOntoFreeDeck();
  void SelectNeighbour(int offset);

  DeckState& decks_;
  const SongTable& songs_;
  ConsoleControls& controls_;
  PlaylistModel& rows_;
  Console& console_;
  PresetPlayer& presets_;
};
