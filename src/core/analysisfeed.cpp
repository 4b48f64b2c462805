/*
 * Keeps the background analysis's order in step with the decks and the playlist, and carries
 * finished results back into the song table, the playlist rows and the deck controls. Playlist and
 * deck signals only set flags, collect added rows' songs and restart a single-shot timer. When it
 * fires, Settle sends one order, lets rows added meanwhile take results already found and redraws
 * the deck waveforms. Each analysed path goes the other way through TakeResult, with the progress
 * text throttled by a second timer.
 */
#include "core/analysisfeed.h"

#include "analysis/analysisservice.h"
#include "core/consolecontrols.h"
#include "core/decktransport.h"
#include "deck/decks.h"
#include "library/playlistmodel.h"
#include "library/songtable.h"

#include <QLocale>

#include <algorithm>
#include <utility>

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
  // Each change restarts this single-shot timer, so a burst of signals closer together than
  // kOrderDelayMs keeps pushing it back and ends in one Settle.
  orderTimer_.setSingleShot(true);
  orderTimer_.setInterval(kOrderDelayMs);
  // Changes come in bursts (rows added, a song loaded): the order is given once they settle.
  connect(&orderTimer_, &QTimer::timeout, this, &AnalysisFeed::Settle);
  progressTimer_.setSingleShot(true);
  progressTimer_.setInterval(kProgressIntervalMs);
  connect(&progressTimer_, &QTimer::timeout, this, &AnalysisFeed::TellProgress);

  // Moving and sorting rows leaves the playlist's songs as they are.
  connect(&playlist_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) { NoteRowsAdded(first, last); });
  connect(&playlist_, &QAbstractItemModel::rowsRemoved, this, [this] {
    playlistChanged_ = true;
    orderTimer_.start();
  });
  connect(&playlist_, &QAbstractItemModel::modelReset, this, &AnalysisFeed::NoteAllRowsAdded);
  for (int deck = 0; deck < kDeckCount; ++deck) {
    connect(&decks_[deck], &Deck::loaded, this, [this] {
      decksChanged_ = true;
      orderTimer_.start();
    });
  }
  connect(&analysis_, &AnalysisService::analysed, this, &AnalysisFeed::Analysed);
  // Both change flags start true, so the first Settle sends an order even with an empty playlist;
  // every row present now counts as added.
  NoteAllRowsAdded();
}

void AnalysisFeed::NoteRowsAdded(int firstRow, int lastRow) {
  for (int row = firstRow; row <= lastRow; ++row) {
    addedSongs_.push_back(playlist_.RowAt(row).songIndex);
  }
  playlistChanged_ = true;
  orderTimer_.start();
}

void AnalysisFeed::NoteAllRowsAdded() {
  addedSongs_.clear();
  NoteRowsAdded(0, playlist_.RowCount() - 1);
}

void AnalysisFeed::Settle() {
  // Both flags are cleared before the order is sent; the playlist flag sits left of || so it is
  // cleared on every call.
  const bool decksChanged = std::exchange(decksChanged_, false);
  if (std::exchange(playlistChanged_, false) || decksChanged) {
    analysis_.SetOrder(WantedPaths(), DeckSongCount());
  }
  // The list is swapped out empty first. Songs gone from the table are skipped, and songs not yet
  // analysed take nothing and wait for their analysed signal.
  for (const int songIndex : std::exchange(addedSongs_, {})) {
    if (SongRecord* song = songs_.Find(songIndex)) {
      TakeResult(songIndex, *song);
    }
  }
  // A deck took a new song: the decks show their songs' waveforms.
  for (int deck = 0; decksChanged && deck < kDeckCount; ++deck) {
    ShowWaveform(deck);
  }
  emit resultsTaken();
  TellProgress();
}

int AnalysisFeed::DeckSongCount() const {
  int count = 0;
  for (int deck = 0; deck < kDeckCount; ++deck) {
    // Counts only decks whose song is in the table, as WantedPaths does: deck A empty and deck B
    // loaded gives 1.
    count += songs_.Find(decks_[deck].DeckSong) ? 1 : 0;
  }
  return count;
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
  controls_.SetDetail(deck,
                      result ? std::make_shared<const WaveformDetail>(result->detail) : nullptr);
}

QString AnalysisFeed::ProgressText() const {
  const int wanted = analysis_.WantedCount();
  const int done = analysis_.DoneCount();
  if (done >= wanted) {
    return {};
  }
  const QLocale english(QLocale::English);
  // The count shown is the song being worked on, one past those done: 119 done of 8192 reads
  // "Analysing 120 of 8,192", grouped the English way.
  return QStringLiteral("Analysing %1 of %2")
      .arg(english.toString(done + 1), english.toString(wanted));
}

void AnalysisFeed::TellProgress() {
  progressTimer_.stop();
  const QString text = ProgressText();
  if (text != toldProgress_) {
    toldProgress_ = text;
    emit progressChanged(text);
  }
}

const std::vector<int>& AnalysisFeed::SongsOfPath(const QString& path) {
  // Indexes the songs added to the table since the last call; indexes run from 1, so after 3 songs
  // the next one indexed is song 4.
  for (; songsByPathCount_ < songs_.SongCount(); ++songsByPathCount_) {
    const int songIndex = songsByPathCount_ + 1;
    songsByPath_[songs_.Find(songIndex)->FilePath].push_back(songIndex);
  }
  static const std::vector<int> kNoSongs;
  const auto found = songsByPath_.constFind(path);
  return found != songsByPath_.constEnd() ? *found : kNoSongs;
}

void AnalysisFeed::Analysed(const QString& path) {
  for (const int songIndex : SongsOfPath(path)) {
    TakeResult(songIndex, *songs_.Find(songIndex));
  }
  for (int deck = kDeckA; deck <= kDeckB; ++deck) {
    const SongRecord* song = songs_.Find(decks_[deck].DeckSong);
    if (song && song->FilePath == path) {
      ShowWaveform(deck);
    }
  }
  emit resultsTaken();
  // The final count shows at once; others wait for the progress timer, started only when idle so a
  // steady stream of results does not keep pushing it back.
  if (analysis_.DoneCount() >= analysis_.WantedCount()) {
    TellProgress();
  } else if (!progressTimer_.isActive()) {
    progressTimer_.start();
  }
}

void AnalysisFeed::TakeResult(int songIndex, SongRecord& song) {
  if (!analysis_.IsDone(song.FilePath)) {
    return;
  }
  // The row is marked once the file is done, even when the service holds no result for it.
  playlist_.MarkAnalysed(songIndex);
  const AnalysisResult* result = analysis_.Result(song.FilePath);
  if (result == nullptr) {
    return;
  }
  song.LoudnessKnown = result->hasLoudness;
  song.LoudnessLufs = static_cast<float>(result->loudnessLufs);
  song.TruePeakDbtp = static_cast<float>(result->truePeakDbtp);
  // A tempo already set on the song is kept, and a non-positive tempo means none was found; the
  // loudness above is taken either way.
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
