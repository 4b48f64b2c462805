/*
 * Connects a song collection to the running session. The constructor forwards the collection's
 * notices to the save notices, gives the control surface a picker that returns the selected search
 * result's row key, and starts the scan on the stored music folders after setting the stored key
 * notation. Deck key marks stay empty until AttachAnalysis runs, because MarkDeckKeys only loops
 * while analysis_ is set. After that, each deck load and each finished analysis gathers the keys
 * of the songs on the decks and hands them to the results.
 */
#include "core/sessioncollection.h"

#include "analysis/analysisservice.h"
#include "beats/musicalkey.h"
#include "collection/songcollection.h"
#include "config/librarypage.h"
#include "config/preferencekeys.h"
#include "config/preferencesstore.h"
#include "core/controlsurface.h"
#include "core/savenotices.h"
#include "deck/decks.h"
#include "library/songlibrary.h"
#include "library/songtable.h"

SessionCollection::SessionCollection(SongCollection& collection, PreferencesStore& store,
                                     const QString& defaultFolder, Decks& decks, SongTable& songs,
                                     SongLibrary& library, ControlSurface& surface,
                                     SaveNotices& notices, QObject* parent)
    : QObject(parent),
      collection_(collection),
      store_(store),
      defaultFolder_(defaultFolder),
      decks_(decks),
      songs_(songs),
      library_(library),
      results_(collection),
      playCounter_(decks, songs, collection) {
  // The save notices are the connection's context object, so the forwarding ends when they are
  // destroyed.
  connect(&collection_, &SongCollection::notice, &notices,
          [&notices](const QString& text) { notices.Tell(SaveNotices::Collection, text); });
  // The surface calls back into this object for the song to load, so the picker reads whatever
  // result is selected at that moment.
  surface.SetSongPicker([this] { return SelectedResultKey(); });
  for (int deck = 0; deck < kDeckCount; ++deck) {
    connect(&decks_[deck], &Deck::loaded, this, &SessionCollection::MarkDeckKeys);
  }
  // The stored notation is read as a number and cast straight to KeyNotation.
  results_.SetNotation(static_cast<KeyNotation>(ReadInRange(store_, prefs::KeyNotation)));
  collection_.Start(StoredMusicFolders(store_, defaultFolder_));
}

void SessionCollection::AttachAnalysis(AnalysisService& analysis) {
  analysis_ = &analysis;
  connect(&analysis, &AnalysisService::analysed, this, [this](const QString& path) {
    // A path with no result leaves the collection unchanged and does not recompute the deck keys.
    if (const AnalysisResult* result = analysis_->Result(path)) {
      // The loudness is passed only when the analysis measured it; otherwise std::nullopt.
      collection_.RecordAnalysis(
          path, result->tempoBpm, result->key,
          result->hasLoudness ? std::optional(result->loudnessLufs) : std::nullopt,
          result->lengthSeconds);
      // A song on a deck may just have received its key, so the marks are recomputed.
      MarkDeckKeys();
    }
  });
}

void SessionCollection::ConfigurationApplied() {
  results_.SetNotation(static_cast<KeyNotation>(ReadInRange(store_, prefs::KeyNotation)));
  // Folders change on a running scan through SetFolders, where construction used Start.
  collection_.SetFolders(StoredMusicFolders(store_, defaultFolder_));
}

void SessionCollection::AddToPlayList(const QString& path) {
  if (!path.isEmpty()) {
    library_.AddToPlayList(path, kNoDeckLoad, ColumnFit::Now);
  }
}

std::optional<QString> SessionCollection::SelectedResultKey() {
  if (!results_.IsShown()) {
    return std::nullopt;
  }
  const QString path = results_.SelectedPath();
  // Index 0 means no song: an empty path skips the lookup, and a path the library does not know
  // also gives 0.
  const int songIndex = path.isEmpty() ? 0 : library_.SongForFile(path);
  // A shown list with nothing usable selected gives an empty QString, which is distinct from
  // std::nullopt for hidden results.
  return songIndex == 0 ? QString() : RowKey(songIndex);
}

void SessionCollection::MarkDeckKeys() {
  std::vector<int> keys;
  // With no analysis attached the loop never runs, so SetDeckKeys receives an empty list and every
  // mark is cleared.
  for (int deck = 0; deck < kDeckCount && analysis_; ++deck) {
    const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
    const AnalysisResult* result = song ? analysis_->Result(song->FilePath) : nullptr;
    // Decks without a key are skipped, and two decks with the same key push it twice.
    if (result && result->key != kNoKey) {
      keys.push_back(result->key);
    }
  }
  results_.SetDeckKeys(keys);
}
