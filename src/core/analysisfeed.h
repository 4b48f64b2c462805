#pragma once

#include "deck/deck.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class AnalysisService;
class ConsoleControls;
class DeckTransport;
class PlaylistModel;
class SongTable;
struct SongRecord;
class Decks;

// Between the background analysis and the rest of Korvel: tells the analysis which songs are
// wanted, the decks' songs first and then the playlist from the top, whenever the decks' songs
// or the playlist's songs change (gathered over a moment, so loading thousands of songs asks
// once); and takes each song's detected tempo into the song table, the playlist's tempo column
// and the decks, and the pictures of each deck's song into its progress bar and detail view.
//
// Every step is short whatever the number of songs: a result finds its songs by their path and
// their rows through the playlist, rows added take their results once when the order is given,
// and the progress text changes a few times a second at most.
class AnalysisFeed : public QObject {
  Q_OBJECT
public:
  static constexpr int kOrderDelayMs = 250;
  // While results pour in, the progress text changes at most this often; that the analysis is
  // through shows at once.
  static constexpr int kProgressIntervalMs = 250;

  AnalysisFeed(AnalysisService& analysis, SongTable& songs, PlaylistModel& playlist, Decks& decks,
               ConsoleControls& controls, DeckTransport& transport, QObject* parent = nullptr);

  // The songs wanted now, most wanted first.
  QStringList WantedPaths() const;
  // "Analysing 120 of 8,192" while the analysis works through the wanted songs; empty when it
  // is through.
  QString ProgressText() const;

signals:
  void progressChanged(const QString& text);
  // Songs in the song table took what the analysis found (their loudness among it).
  void resultsTaken();

private:
  // The decks' songs and the playlist's rows settled: the analysis gets the order when they
  // changed, and rows added meanwhile take their results.
  void Settle();
  void NoteRowsAdded(int firstRow, int lastRow);
  void NoteAllRowsAdded();
  void Analysed(const QString& path);
  // A song whose file was analysed takes what was found: the row's mark, the detected tempo.
  void TakeResult(int songIndex, SongRecord& song);
  // The songs of the song table whose file is at path.
  const std::vector<int>& SongsOfPath(const QString& path);
  // How many decks hold a song: they come first in the order.
  int DeckSongCount() const;
  // The deck's progress bar shows the picture of its song, once analysed.
  void ShowWaveform(int deck);
  // The progress text now, when it changed.
  void TellProgress();

  AnalysisService& analysis_;
  SongTable& songs_;
  PlaylistModel& playlist_;
  Decks& decks_;
  ConsoleControls& controls_;
  DeckTransport& transport_;
  QTimer orderTimer_;
  QTimer progressTimer_;
  QString toldProgress_;
  // The songs of the rows added since the order was last given.
  std::vector<int> addedSongs_;
  // The playlist's songs changed since the order was last given.
  bool playlistChanged_ = true;
  // A deck took a new song since the order was last given.
  bool decksChanged_ = true;
  // The song table's songs by path, for the songs up to songsByPathCount_ (the table only
  // grows, and a song's path is set as it is made).
  QHash<QString, std::vector<int>> songsByPath_;
  int songsByPathCount_ = 0;
};
