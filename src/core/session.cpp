/*
 * Builds a running session from its parts and drives it through start-up and shutdown. The
 * constructor only wires the parts together with signals and callbacks. BeginStartUp arms a
 * single-shot timer whose timeout runs StartUp, which creates the players and restores the
 * settings, the playlist and the mixer levels. Shutdown saves them back, when StartUp had
 * finished, and releases the players. The started_ and shutDown_ flags let StartUp and Shutdown
 * each do their work at most once, and keep StartUp from running after Shutdown. Controllers
 * attached after StartUp are not started by it.
 */
#include "core/session.h"

#include "analysis/analysisservice.h"
#include "core/analysisfeed.h"

#include "config/preferencesstore.h"
#include "core/configurationeffects.h"
#include "core/sessioncollection.h"
#include "core/sessioncontrollers.h"
#include "mixer/mixerlevels.h"
#include "platform/mixerdevice.h"
#include "platform/serverplayer.h"
#include "platform/usermessages.h"

#include <QDir>

// Members are built in declaration order, so the parts given songs_, decks_, controls_ or the
// playlist rely on those being declared earlier in the class; reordering the declarations can hand
// a part an unbuilt member.
Session::Session(PreferencesStore& store, std::unique_ptr<ServerPlayerFactory> playerFactory,
                 std::unique_ptr<MixerDevices> mixers, const SessionFolders& folders,
                 UserMessages& messages, const QString& commandLine, QObject* parent)
    : QObject(parent),
      store_(store),
      playerFactory_(std::move(playerFactory)),
      mixers_(std::move(mixers)),
      folders_(folders),
      messages_(messages),
      commandLine_(commandLine),
      library_(songs_, folders.songDataFolder),
      console_(decks_, songs_, controls_, library_.Playlist()),
      automix_(decks_, songs_, library_.Playlist(), console_.Transport(), console_.Faders()),
      presets_(decks_, store_) {
  library_.SetLoader(&console_.Transport());
  // A deck that shows a song before its tags arrive shows them when they do.
  connect(&library_, &SongLibrary::songsTagged, this, [this](const QList<int>& songIndexes) {
    for (int deck = 0; deck < kDeckCount; ++deck) {
      // Every deck holding a tagged song is refreshed, so both decks update when both carry it.
      if (songIndexes.contains(decks_[deck].DeckSong)) {
        console_.Transport().ShowSongTexts(deck);
      }
    }
    desktop_.Refresh();
  });
  // Of two running decks the desktop shows the louder.
  for (int deck = 0; deck < kDeckCount; ++deck) {
    connect(&decks_[deck], &Deck::volumePositionChanged, this, [this] { desktop_.Refresh(); });
  }
  connect(&console_.AutomixTimer(), &QTimer::timeout, &automix_, &Automix::Tick);
  surface_.AttachAutomix(automix_);
  surface_.AttachRecording(recording_);
  surface_.AttachCuesAndLoops(hotCues_, loops_);
  surface_.AttachBeats(beats_);
  // The crossfade length is read from decks_ on each call, so a changed setting applies to the
  // next transition.
  automix_.SetBeatStart([this](int ending, int next) {
    return beats_.BeatMatchedStart(ending, next, decks_.LiveCrossfadeSeconds);
  });
  connect(&beats_, &DeckBeats::notice, this, [this](const QString& text) {
    messages_.Show(QStringLiteral("Korvel"), text, UserMessages::Icon::Warning);
  });
  ForwardRequests();
  WatchSaves();
  tmrInit_.setSingleShot(true);
  tmrInit_.setInterval(kStartUpDelayMs);
  connect(&tmrInit_, &QTimer::timeout, this, &Session::StartUp);
}

Session::~Session() {
  // The store is held by reference and its write watcher captures this, so the watcher is cleared
  // before the session's members go.
  store_.SetWriteWatcher({});
  // A session torn down without its shutdown (a test, a failed start) still closes its players.
  ClosePlayers();
}

void Session::ClosePlayers() {
  // The fades stop before the players they move are released.
  console_.Faders().StopFades();
  ReleasePlayers(players_, decks_);
}

void Session::WatchSaves() {
  connect(&library_, &SongLibrary::defaultPlaylistSaved, this,
          [this](const QString& path, const FileSaveResult& result) {
            saveNotices_.Report(SaveNotices::Playlist, path, result);
          });
  connect(&library_, &SongLibrary::songDataSaved, this,
          [this](const QString& path, const FileSaveResult& result) {
            saveNotices_.Report(SaveNotices::SongData, path, result);
          });
  store_.SetWriteWatcher([this](const QString& location, const FileSaveResult& result) {
    saveNotices_.Report(SaveNotices::Settings, location, result);
  });
}

void Session::ForwardRequests() {
  connect(&surface_, &ControlSurface::propertiesRequested, this, &Session::propertiesRequested);
  connect(&surface_, &ControlSurface::browserRequested, this, &Session::browserRequested);
  connect(&surface_, &ControlSurface::searchRequested, this, &Session::searchRequested);
  connect(&surface_, &ControlSurface::mixerRequested, this, &Session::mixerRequested);
  connect(&surface_, &ControlSurface::playlistPanelRequested, this,
          &Session::playlistPanelRequested);
  connect(&surface_, &ControlSurface::bannerRequested, this, &Session::bannerRequested);
}

void Session::BeginStartUp() {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    controls_.SetSongLine(deck, QString());
    controls_.SetArtistLine(deck, QString());
    controls_.SetThirdLine(deck, QString());
  }
  // A folder that cannot be made is left for the first data file save to meet.
  QDir().mkpath(folders_.songDataFolder);
  tmrInit_.start();
}

void Session::StartUp() {
  // Stopping the timer first keeps a direct call from being followed by the tick calling it again.
  tmrInit_.stop();
  if (started_ || shutDown_) {
    return;
  }
  emit startUpBegan();
  controls_.SetSongLine(kDeckA, QStringLiteral("Initialazing..."));
  const CreatePlayersOutcome created =
      CreatePlayers(*playerFactory_, players_, decks_, controls_, messages_);
  // startUpFinished is still emitted on this path, so the busy pointer goes off before ended(1).
  if (created == CreatePlayersOutcome::EndProgram) {
    // Nothing was restored or changed yet, so nothing is saved on the way out.
    shutDown_ = true;
    emit startUpFinished();
    emit ended(1);
    return;
  }
  // From here on every step needs the players: the recording's feed, the console, the headphone
  // bus and the preset player's connection.
  recording_.SetFeed(playerFactory_->MasterFeed());
  console_.ConnectPlayers();
  console_.Headphones().SetBus(playerFactory_->Headphones());
  presets_.ConnectPlayer();
  RestoreSettings(store_, controls_, decks_, messages_);
  console_.Headphones().Restore(store_);
  leveling_.ConnectDecks();
  leveling_.SetTarget(StoredLevelingTarget(store_));
  BuildMixerStrips();
  library_.LoadDefaultPlaylist(folders_.defaultPlaylistPath);
  // A beat grid file that could not be read only yields a warning, and start-up carries on.
  if (const std::optional<QString> unread = beatGridEdits_.Load()) {
    messages_.Show(QStringLiteral("Korvel"), *unread, UserMessages::Icon::Warning);
  }
  controls_.SetSongLine(kDeckA, QString());
  controls_.SetArtistLine(kDeckA, QString());
  // The command line is handled after the default playlist has loaded.
  if (!commandLine_.isEmpty()) {
    library_.HandleCommandLine(commandLine_);
  }
  library_.Playlist().SetSortMarker(PlaylistModel::ColTitle, PlaylistModel::AscendingMarker);
  StartLevelMeter();
  if (controllers_) {
    controllers_->Start(playerFactory_->Motion(), decks_);
  }
  // started_ is set only here, after every step, so Shutdown saves only after a full StartUp.
  started_ = true;
  emit startUpFinished();
}

void Session::Shutdown() {
  if (shutDown_) {
    return;
  }
  // Set before any step runs, so a call made while shutting down returns at once.
  shutDown_ = true;
  tmrInit_.stop();
  if (analysis_) {
    analysis_->Stop();
  }
  // Each step stands alone: a failing one is skipped and the next still runs.
  // A recording under way is finished first, so its file and cue sheet are whole.
  recording_.Stop();
  StopLevelMeter();
  if (controllers_) {
    controllers_->Stop();
  }
  if (started_) {
    // Before StartUp ran there is nothing restored that could be saved back.
    SaveSettingsAtShutdown(store_, controls_, decks_);
    console_.Headphones().Save(store_);
    // A failed save leaves the last kvldpl.dat whole.
    library_.SaveDefaultPlaylist(folders_.defaultPlaylistPath);
    SaveMixerStrips();
  }
  // The other windows close before the players go, and ended(0) is emitted last.
  emit otherWindowsClosing();
  ClosePlayers();
  emit ended(0);
}

void Session::CommandLineReceived(const QString& commandLine) {
  emit raiseRequested();
  if (!commandLine.isEmpty() && started_ && !shutDown_) {
    library_.HandleCommandLine(commandLine);
  }
}

void Session::AttachAnalysis(AnalysisService& analysis) {
  analysis_ = &analysis;
  analysisFeed_ = std::make_unique<AnalysisFeed>(analysis, songs_, library_.Playlist(), decks_,
                                                 controls_, console_.Transport());
  connect(analysisFeed_.get(), &AnalysisFeed::progressChanged, this,
          &Session::analysisProgressChanged);
  connect(analysisFeed_.get(), &AnalysisFeed::resultsTaken, &leveling_, &SongLeveling::Refresh);
  // Whichever of AttachAnalysis and AttachCollection runs second hands the analysis to the
  // collection, so either order works.
  if (collection_) {
    collection_->AttachAnalysis(analysis);
  }
  // A path with no analysis result gives a default BeatGrid; the lambda holds the analysis by
  // reference.
  beats_.SetAnalysedGrids([&analysis](const QString& path) {
    const AnalysisResult* result = analysis.Result(path);
    return result ? result->grid : BeatGrid();
  });
  connect(&analysis, &AnalysisService::analysed, &beats_, &DeckBeats::RefreshPath);
}

void Session::AttachControllers(MidiPorts& ports, const QString& mappingsFolder) {
  controllers_ = std::make_unique<SessionControllers>(ports, mappingsFolder, surface_);
}

void Session::RefreshSongOnDecks(int songIndex) {
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Index 0 matches no deck.
    if (songIndex != 0 && decks_[deck].DeckSong == songIndex) {
      console_.Transport().LoadSong(RowKey(songIndex), deck, DeckLoad::InfoOnly);
      beats_.Refresh(deck);  // a typed or tapped tempo
    }
  }
  // The hot cues and the desktop are refreshed even when no deck holds the song.
  hotCues_.SongChanged(songIndex);  // cue points edited in the properties
  desktop_.Refresh();
}

void Session::ConfigurationApplied(int fadeTimingMs) {
  ApplyConfiguration(store_, fadeTimingMs, decks_);
  leveling_.SetTarget(StoredLevelingTarget(store_));
  desktop_.Refresh();
  if (collection_) {
    collection_->ConfigurationApplied();
  }
}

void Session::AttachCollection(SongCollection& collection, const QString& defaultFolder) {
  collection_ = std::make_unique<SessionCollection>(collection, store_, defaultFolder, decks_,
                                                    songs_, library_, surface_, saveNotices_);
  if (analysis_) {
    collection_->AttachAnalysis(*analysis_);
  }
}

PlayerCreation Session::CreatePreviewPlayer() {
  return playerFactory_->Create(PlayerRole::Preview);
}

void Session::BuildMixerStrips() {
  // The levels first, so the strips show them as they are built.
  if (const std::shared_ptr<MixerDevice> own = mixers_->Device(0)) {
    RestoreMixerLevels(store_, *own);
    recording_.AttachMixer(mixerStrips_, own);
  }
  mixerStrips_.Build(store_);
}

void Session::SaveMixerStrips() {
  mixerStrips_.Save(store_);
  // The strips are saved before the device levels, the reverse of BuildMixerStrips' order.
  if (const std::shared_ptr<MixerDevice> own = mixers_->Device(0)) {
    SaveMixerLevels(store_, *own);
  }
}

void Session::StartLevelMeter() {
  levelMeter_.SetTap(playerFactory_->OutputTap());
  levelMeter_.SetQuality(16);
  levelMeter_.SetResolution(10);
  levelMeter_.Start();
}

void Session::StopLevelMeter() { levelMeter_.Stop(); }

std::shared_ptr<AudioOutputControl> Session::AudioOutput() {
  return playerFactory_->OutputControl();
}
