#include "core/analysisfeed.h"

#include "analysis/analysisservice.h"
#include "core/consolecontrols.h"
#include "core/decktransport.h"
#include "deck/decks.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"

#include <QLocale>

AnalysisFeed::AnalysisFeed(AnalysisService& analysis, SongTable& songs, PlaylistModel& playlist,
                           Decks& decks, ConsoleControls& controls, DeckTransport& transport,
                           QObject* parent)
    : QObject(parent),
      analysis_(analysis),
      songs_(songs),
      playlist_(playlist),
      decks_(decks),
      controls_(controls),
      transport_(transport) {
  orderTimer_.setSingleShot(true);
  orderTimer_.setInterval(kOrderDelayMs);
  // Changes come in bursts (rows added, a song loaded): the order is given once they settle.
  connect(&orderTimer_, &QTimer::timeout, this, [this] {
    analysis_.SetOrder(WantedPaths());
    TakeResultsOfRows();
    for (int deck = kDeckA; deck <= kDeckB; ++deck) {
      ShowWaveform(deck);
    }
    emit resultsTaken();
    emit progressChanged(ProgressText());
  });
  const auto reorder = [this] { orderTimer_.start(); };
  connect(&playlist_, &QAbstractItemModel::rowsInserted, this, reorder);
  connect(&playlist_, &QAbstractItemModel::rowsRemoved, this, reorder);
  connect(&playlist_, &QAbstractItemModel::rowsMoved, this, reorder);
  connect(&playlist_, &QAbstractItemModel::modelReset, this, reorder);
  connect(&playlist_, &QAbstractItemModel::layoutChanged, this, reorder);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    connect(&decks_[deck], &Deck::loaded, this, reorder);
  }
  connect(&analysis_, &AnalysisService::analysed, this, &AnalysisFeed::Analysed);
  orderTimer_.start();
}

QStringList AnalysisFeed::WantedPaths() const {
  QStringList paths;
  for (int deck = 0; deck < kDeckCount; ++deck) {
    if (const SongRecord* song = songs_.Find(decks_[deck].DeckSong)) {
      paths.append(song->FilePath);
    }
  }
  for (int row = 0; row < playlist_.RowCount(); ++row) {
    if (const SongRecord* song = songs_.Find(playlist_.RowAt(row).songIndex)) {
      paths.append(song->FilePath);
    }
  }
  return paths;
}

void AnalysisFeed::ShowWaveform(int deck) {
  const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
  const AnalysisResult* result = song ? analysis_.Result(song->FilePath) : nullptr;
  controls_.SetWaveform(
      deck, result ? std::make_shared<const WaveformOverview>(result->overview) : nullptr);
}

QString AnalysisFeed::ProgressText() const {
  const int wanted = analysis_.WantedCount();
  const int done = analysis_.DoneCount();
  if (done >= wanted) {
    return {};
  }
  const QLocale english(QLocale::English);
  return QStringLiteral("Analysing %1 of %2")
      .arg(english.toString(done + 1), english.toString(wanted));
}

void AnalysisFeed::Analysed(const QString& path) {
  for (int songIndex = 1; songIndex <= songs_.SongCount(); ++songIndex) {
    SongRecord* song = songs_.Find(songIndex);
    if (song->FilePath == path) {
      TakeResult(songIndex, *song);
    }
  }
  for (int deck = kDeckA; deck <= kDeckB; ++deck) {
    ShowWaveform(deck);
  }
  emit resultsTaken();
  emit progressChanged(ProgressText());
}

void AnalysisFeed::TakeResultsOfRows() {
  for (int row = 0; row < playlist_.RowCount(); ++row) {
    const int songIndex = playlist_.RowAt(row).songIndex;
    if (SongRecord* song = songs_.Find(songIndex)) {
      TakeResult(songIndex, *song);
    }
  }
}

void AnalysisFeed::TakeResult(int songIndex, SongRecord& song) {
  if (!analysis_.IsDone(song.FilePath)) {
    return;
  }
  playlist_.MarkAnalysed(songIndex);
  const AnalysisResult* result = analysis_.Result(song.FilePath);
  if (result == nullptr) {
    return;
  }
  song.LoudnessKnown = result->hasLoudness;
  song.LoudnessLufs = static_cast<float>(result->loudnessLufs);
  song.TruePeakDbtp = static_cast<float>(result->truePeakDbtp);
  if (result->tempoBpm <= 0 || song.DetectedBPM > 0) {
    return;
  }
  song.DetectedBPM = static_cast<float>(result->tempoBpm);
  playlist_.ShowDetectedTempo(songIndex, song);
  for (int deck = kDeckA; deck <= kDeckB; ++deck) {
    if (decks_[deck].DeckSong == songIndex) {
      transport_.ShowSongTexts(deck);
    }
  }
}
