#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class AnalysisService;
class ConsoleControls;
class DeckTransport;
class PlaylistModel;
class SongTable;
struct SongRecord;
class Decks;

// Between the background analysis and the rest of Korvel: tells the analysis which songs are
// wanted, the decks' songs first and then the playlist from the top, whenever the decks or the
// playlist change (gathered over a moment, so loading thousands of songs asks once); and takes
// each song's detected tempo into the song table, the playlist's tempo column and the decks, and
// the picture of each deck's song into its progress bar.
class AnalysisFeed : public QObject {
  Q_OBJECT
public:
  static constexpr int kOrderDelayMs = 250;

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
  void Analysed(const QString& path);
  // A song whose file was analysed takes what was found: the row's mark, the detected tempo.
  void TakeResult(int songIndex, SongRecord& song);
  // Every playlist row's song takes its result (rows added after their file was analysed).
  void TakeResultsOfRows();
  // The deck's progress bar shows the picture of its song, once analysed.
  void ShowWaveform(int deck);

  AnalysisService& analysis_;
  SongTable& songs_;
  PlaylistModel& playlist_;
  Decks& decks_;
  ConsoleControls& controls_;
  DeckTransport& transport_;
  QTimer orderTimer_;
};
