#pragma once

#include "collection/collectionresults.h"
#include "collection/playcounter.h"

#include <QObject>
#include <QString>

#include <optional>

class AnalysisService;
class ControlSurface;
class Decks;
class PreferencesStore;
class SaveNotices;
class SongCollection;
class SongLibrary;
class SongTable;

// The collection within a running Korvel: it scans the music folders the settings name, takes
// the analysis's results and the decks' plays, tells its notices with the save notices, and
// while its search results stand in the playlist's place the load keys take the selected result
// (made a song of its own, without a playlist row). The results' keys are written in the
// notation the settings choose, and those that mix with a deck's song are marked.
class SessionCollection : public QObject {
  Q_OBJECT
public:
  // defaultFolder: the user's music folder, scanned until the DJ names others.
  SessionCollection(SongCollection& collection, PreferencesStore& store,
                    const QString& defaultFolder, Decks& decks, SongTable& songs,
                    SongLibrary& library, ControlSurface& surface, SaveNotices& notices,
                    QObject* parent = nullptr);

  SongCollection& Collection() { return collection_; }
  CollectionResults& Results() { return results_; }

  // The analysis's results go into the collection as they come.
  void AttachAnalysis(AnalysisService& analysis);
  // The configuration's OK: new folders are scanned, keys written anew.
  void ConfigurationApplied();
  // Enter on a result: the song joins the playlist.
  void AddToPlayList(const QString& path);

private:
  // The row key of the selected result when the results are shown; nothing otherwise.
  std::optional<QString> SelectedResultKey();
  void MarkDeckKeys();

  SongCollection& collection_;
  PreferencesStore& store_;
  QString defaultFolder_;
  Decks& decks_;
  SongTable& songs_;
  SongLibrary& library_;
  AnalysisService* analysis_ = nullptr;
  CollectionResults results_;
  PlayCounter playCounter_;
};
