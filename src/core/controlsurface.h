#pragma once

#include "deck/controltable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class Automix;
class Console;
class ConsoleControls;
class DeckLoops;
class HotCues;
class DeckBeats;
class Decks;
class PlaylistModel;
class PresetPlayer;
class SetRecording;
class SongTable;

// The one way into the decks and the console: every control of the control table is set here,
// whether a key, a widget, a controller, the desktop or automix asks, and every change of a
// control's value is told through valueChanged. A control's effect is the deck procedure that
// has always carried it out (a jump moves the cue position too, Play on an empty deck loads the
// selected row).
//
// TrySet refuses, with the reason, a control that does not exist on that deck (or a global one
// given a deck), a value a range control would refuse, a step the player refused (no song open),
// and a global control whose part is not attached; a step that could not be carried out changes
// nothing more after it.
class ControlSurface : public QObject {
  Q_OBJECT
public:
  ControlSurface(Decks& decks, const SongTable& songs, ConsoleControls& controls,
                 PlaylistModel& rows, Console& console, PresetPlayer& presets,
                 QObject* parent = nullptr);

  // The parts behind the play modes and the recording, once they exist; without them their
  // controls are refused.
  void AttachAutomix(Automix& automix);
  void AttachRecording(SetRecording& recording);
  // Where the load keys take their song from instead of the playlist's selected row, while the
  // picker answers: a row key, or empty for no song; nothing leaves it to the playlist.
  using SongPicker = std::function<std::optional<QString>()>;
  void SetSongPicker(SongPicker picker) { songPicker_ = std::move(picker); }
  // The hot cue pads and the loops; without them their controls are refused.
  void AttachCuesAndLoops(HotCues& hotCues, DeckLoops& loops);
  // The decks' beats: Sync, the grid corrections and Quantize's cue; without them Sync and the
  // corrections are refused.
  void AttachBeats(DeckBeats& beats);

  [[nodiscard]] std::optional<QString> TrySet(const ControlAddress& address, double value);
  [[nodiscard]] std::optional<QString> TrySet(int deck, Control control, double value) {
    return TrySet(ControlAddress{deck, control}, value);
  }
  // A press of the control's button: a button acts, a toggle switches to its other state.
  [[nodiscard]] std::optional<QString> TryPress(const ControlAddress& address);
  // Where a toggle, range or the play button stands now; 0 for buttons and steps.
  double Value(const ControlAddress& address) const;
  double Value(int deck, Control control) const { return Value(ControlAddress{deck, control}); }

  // The selected row's title for the banner.
  void ShowBanner();

signals:
  void valueChanged(int deck, Control control, double value);
  // Controls that ask a window for something; the windows answer them.
  void propertiesRequested(const QString& key);
  void mixerRequested();
  void playlistPanelRequested();
  void browserRequested();
  void searchRequested();
  // The title banner with the selected row's title; savedItem: the row's song came from its
  // song data file.
  void bannerRequested(const QString& title, bool savedItem);

private:
  // Each control's effect; false when a step failed.
  bool ActOnDeck(int deck, Control control, double value);
  bool ActGlobally(Control control, double value);
  bool ActOnCuesAndLoops(int deck, Control control, double value);
  // Follows the console, the decks and the attached parts, telling each control's new value
  // once when it changes.
  void TellChanges();
  void Tell(int deck, Control control);

  // The player's position moves by the seconds and is read back into DeckCuePos.
  bool Jump(int deck, double seconds);
  // The player goes to the position and DeckCuePos takes what it reads back.
  bool SetPositionAndCue(int deck, double positionSeconds);
  bool GoToPunchIn(int deck);
  void NextCuePoint(int deck);
  bool StepVolume(int deck, int step);
  bool SetVolume(int deck, int position);
  // The key of the song the load keys load: the picker's, else the playlist's selected row's.
  QString SelectedSongKey() const;
  bool LoadSelected(int deck, bool ontoRunningDeck);
  bool LoadOntoFreeDeck();
  void SelectNeighbour(int offset);
  bool SetRecordingOn(bool on);

  Decks& decks_;
  const SongTable& songs_;
  ConsoleControls& controls_;
  PlaylistModel& rows_;
  Console& console_;
  PresetPlayer& presets_;
  Automix* automix_ = nullptr;
  SetRecording* recording_ = nullptr;
  SongPicker songPicker_;
  HotCues* hotCues_ = nullptr;
  DeckLoops* loops_ = nullptr;
  DeckBeats* beats_ = nullptr;
  std::map<std::pair<int, Control>, double> told_;  // the value last told of each control
};
