#pragma once

#include "core/automix.h"
#include "core/console.h"
#include "core/consolecontrols.h"
#include "core/controlsurface.h"
#include "core/deckbeats.h"
#include "core/deckloops.h"
#include "core/desktopdecks.h"
#include "core/hotcues.h"
#include "core/keyhandler.h"
#include "core/presetplayer.h"
#include "core/savenotices.h"
#include "core/setrecording.h"
#include "core/songleveling.h"
#include "core/startup.h"
#include "deck/decks.h"
#include "library/songlibrary.h"
#include "library/songtable.h"
#include "mixer/levelmeter.h"
#include "mixer/mixerstrips.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class AnalysisFeed;
class AnalysisService;
class SessionCollection;
class SongCollection;
class MidiPorts;
class SessionControllers;
class PreferencesStore;
class AudioOutputControl;
class MixerDevices;
class ServerPlayerFactory;
class UserMessages;

// Where a running Korvel keeps what it remembers besides its settings.
struct SessionFolders {
  QString songDataFolder;       // one song data file per song base name
  QString defaultPlaylistPath;  // kvldpl.dat: the playlist as it was at the last shutdown
  QString recordingsFolder;     // where recordings of the set go
  // The DJ's beat grid corrections (beatgrids.json); empty: they hold until Korvel closes.
  QString beatGridsPath;
};

// What a running Korvel is: the players and the factory that made them, the decks' state and
// the console's controls, the song table and library, and the console logic over them; and the
// way it comes up and goes down. Windows are views over it: they show what it holds, forward
// their input to it, and it outlives every one of them.
//
// Lifecycle: created -> BeginStartUp (deck lines emptied, song data folder made, 50 ms tick
// started) -> StartUp on the tick (players, settings, default playlist, command line) ->
// running -> Shutdown (settings and playlist saved, players closed) -> ended. A player that
// cannot be made at all ends the session during StartUp without saving anything.
class Session : public QObject {
  Q_OBJECT
public:
  static constexpr int kStartUpDelayMs = 50;

  // store: the settings. playerFactory: makes the three players at start-up; the session keeps
  // it for as long as they live. mixers: the mixer devices the mixer strips move (device 0 the
  // players' own mixer), kept for as long as the strips live. messages: where start-up failures
  // and the library's notices are shown. commandLine: the text after the program's name, taken
  // whole.
  Session(PreferencesStore& store, std::unique_ptr<ServerPlayerFactory> playerFactory,
          std::unique_ptr<MixerDevices> mixers, const SessionFolders& folders,
          UserMessages& messages, const QString& commandLine, QObject* parent = nullptr);
  ~Session() override;

  // The window is up: empties the deck lines, makes the song data folder and starts the
  // start-up tick, whose first tick runs StartUp.
  void BeginStartUp();
  void StartUp();
  // Saves what the session keeps and closes the players; every step runs even when an earlier
  // one failed. Runs once; later calls do nothing.
  void Shutdown();
  // A command line handed over by a later instance: taken as if given at start-up, once
  // start-up is through; before that, or when it is empty, the session only shows itself.
  void CommandLineReceived(const QString& commandLine);

  bool IsStarted() const { return started_; }
  bool IsShutDown() const { return shutDown_; }

  PreferencesStore& Store() { return store_; }
  UserMessages& Messages() { return messages_; }
  ConsoleControls& Controls() { return controls_; }
  // The decks as they stand; they change only through the session's procedures.
  const ::Decks& Decks() const { return decks_; }
  SongTable& Songs() { return songs_; }
  SongLibrary& Library() { return library_; }
  Console& ConsoleLogic() { return console_; }
  Automix& AutomixLogic() { return automix_; }
  KeyHandler& Keys() { return keys_; }
  // Every control of the decks and the console, by name, for keys, widgets and controllers.
  ControlSurface& Surface() { return surface_; }
  PresetPlayer& Presets() { return presets_; }
  MixerStrips& Mixer() { return mixerStrips_; }
  // The players' sound device for the "Audio" settings page; nothing with no device of their own.
  std::shared_ptr<AudioOutputControl> AudioOutput();
  // Failed saves of the playlist, the settings and the song data files, for the user to see.
  SaveNotices& Notices() { return saveNotices_; }
  // Taps the players' mixed output from the end of start-up to shutdown.
  LevelMeter& Meter() { return levelMeter_; }
  // Recordings of the set (F8), from the players' master once they exist.
  SetRecording& Recording() { return recording_; }
  // The decks as the desktop's media controls see them.
  DesktopPlayer& Desktop() { return desktop_; }
  // Brings the decks' songs to one loudness, as the configuration says.
  SongLeveling& Leveling() { return leveling_; }
  // The decks' hot cue pads.
  HotCues& CuePads() { return hotCues_; }
  // The decks' beat grids, Sync and Quantize.
  DeckBeats& Beats() { return beats_; }

  // Background analysis of the decks' and the playlist's songs from now on; stopped at shutdown.
  // The analysis outlives the session.
  void AttachAnalysis(AnalysisService& analysis);
  // The attached analysis, or null.
  AnalysisService* Analysis() { return analysis_; }

  // The collection of every song under the music folders, scanned from now on and searched in
  // the playlist's place; defaultFolder is scanned until the DJ names others. The collection
  // outlives the session.
  void AttachCollection(SongCollection& collection, const QString& defaultFolder);
  // The attached collection, or null.
  SessionCollection* Collection() { return collection_.get(); }

  // MIDI controllers on these ports from start-up on, with the user's mappings in
  // `mappingsFolder`; the ports outlive the session.
  void AttachControllers(MidiPorts& ports, const QString& mappingsFolder);
  // The attached controllers, or null.
  SessionControllers* Controllers() { return controllers_.get(); }

  // The configuration's OK: the running decks and the levelling take the stored settings at
  // once; the deck faders tick every `fadeTimingMs`.
  void ConfigurationApplied(int fadeTimingMs);

  // Every deck holding the song shows its new data (deck A first), leaving playback alone.
  void RefreshSongOnDecks(int songIndex);
  // A player of its own for the properties dialog's preview, made by the session's factory.
  PlayerCreation CreatePreviewPlayer();

signals:
  // StartUp began (the busy pointer goes on, the window is centred) and ran to its end (the
  // busy pointer goes off).
  void startUpBegan();
  void startUpFinished();
  // A later instance asked for Korvel: the window comes to the front.
  void raiseRequested();
  // Shutdown's step for every window but the console: each closes with its own closing steps.
  void otherWindowsClosing();
  // The session is over; the process ends with this code.
  void ended(int exitCode);
  // Keys that ask a window for something; the windows answer them.
  void propertiesRequested(const QString& key);
  void browserRequested();
  void searchRequested();
  void mixerRequested();
  void playlistPanelRequested();
  void bannerRequested(const QString& title, bool savedItem);
  // The background analysis's progress ("Analysing 120 of 8,192"); empty once it is through.
  void analysisProgressChanged(const QString& text);

private:
  // Every save of the playlist, the settings and a song's data goes to the save notices.
  void WatchSaves();
  // The controls' requests of windows, passed on as the session's own.
  void ForwardRequests();
  // Stops the fades, then closes and releases the three players.
  void ClosePlayers();
  // Steps of later parts of the program, called at their places in start-up and shutdown; the
  // mixer strips' steps also restore and save the levels of the players' own mixer.
  void BuildMixerStrips();
  void SaveMixerStrips();
  void StartLevelMeter();
  void StopLevelMeter();

  PreferencesStore& store_;
  // Declared before the players: the factory's engine outlives every player it made, and the
  // mixer devices that reach its mixer.
  std::unique_ptr<ServerPlayerFactory> playerFactory_;
  std::unique_ptr<MixerDevices> mixers_;
  SessionFolders folders_;
  UserMessages& messages_;
  QString commandLine_;

  SaveNotices saveNotices_;
  ConsoleControls controls_;
  ::Decks decks_;
  SongTable songs_;
  SongLibrary library_;
  OwnedPlayers players_;
  Console console_;
  Automix automix_;
  PresetPlayer presets_;
  QTimer tmrInit_;
  bool started_ = false;
  bool shutDown_ = false;
  MixerStrips mixerStrips_{*mixers_};
  LevelMeter levelMeter_;
  ControlSurface surface_{decks_, songs_, controls_, library_.Playlist(), console_, presets_};
  KeyHandler keys_{surface_, library_.Playlist(), console_};
  SetRecording recording_{decks_, songs_, store_, saveNotices_, folders_.recordingsFolder};
  DesktopDecks desktop_{decks_, songs_, surface_, automix_, store_};
  AnalysisService* analysis_ = nullptr;
  std::unique_ptr<AnalysisFeed> analysisFeed_;
  std::unique_ptr<SessionControllers> controllers_;
  SongLeveling leveling_{decks_, songs_};
  std::unique_ptr<SessionCollection> collection_;
  HotCues hotCues_{decks_, songs_, library_, controls_, console_.TimeDisplay()};
  DeckLoops loops_{decks_, songs_, controls_};
  BeatGridEdits beatGridEdits_{folders_.beatGridsPath};
  DeckBeats beats_{decks_, songs_, controls_, console_.Faders(), beatGridEdits_};
};
