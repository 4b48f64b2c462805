#pragma once

#include "analysis/analysiscache.h"
#include "analysis/analysisresult.h"
#include "platform/mountwatcher.h"
#include "platform/workerthreads.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AnalysisQueue;
class AudioDecoder;

// Analyses every song Korvel knows once, in the background: one worker thread at idle priority
// takes the songs in the order last given (the decks' songs first, then the playlist from the
// top), answers each from the cache when its file is unchanged, else decodes it once for its
// beat grid, key, loudness and waveforms and stores what it found in the cache. Results come back
// to the user-interface thread, which alone reads them. Going away stops the worker at once.
//
// A song is analysed whole or not at all: one whose file is missing (its drive not mounted),
// breaks off while it is read (a stick pulled) or changes meanwhile is out of reach for now,
// with nothing delivered or stored; it is tried again when a volume is mounted, or when it is
// wanted anew (loaded onto a deck, or added to the playlist again). A song whose decoding once
// ended Korvel is not decoded again while its file is unchanged.
class AnalysisService : public QObject {
  Q_OBJECT
public:
  // Opens a song's sound for analysis on the worker; null with `error` set when it cannot.
  using SoundOpener =
      std::function<std::unique_ptr<AudioDecoder>(const QString& path, QString& error)>;

  // How long a deck's new song waits for a song of the playlist being analysed before that
  // song is put back: long songs are analysed a block at a time, and the wait caps how late a
  // deck's tempo and picture come.
  static constexpr std::chrono::milliseconds kDeckSongWait{2000};

  AnalysisService(QString cacheFolder, SoundOpener openSound, QObject* parent = nullptr);
  ~AnalysisService() override;

  // The songs wanted, most wanted first, of which the first deckSongCount are the decks' songs;
  // replaces the order given before. Songs already analysed (or found unplayable) in this run
  // are left out.
  void SetOrder(const QStringList& paths, int deckSongCount = 0);
  // Tries again the songs that were out of reach: a drive may have come back.
  void RetryOutOfReach();

  // Stops the worker at once (between two blocks of sound) and takes no more orders: shutdown.
  void Stop();

  // What was found in the song at path; null until it is analysed. Only a song that was one of
  // the decks' songs when its result came keeps its detailed waveform; another's comes (from the
  // cache) once the song is given as a deck's song.
  const AnalysisResult* Result(const QString& path) const;
  // True once the song at path was analysed or found unplayable.
  bool IsDone(const QString& path) const {
    return results_.contains(path) || unplayable_.contains(path);
  }
  // For the progress text: of the songs last wanted, how many need nothing more for now
  // (analysed, found unplayable or out of reach), and how many there are.
  int DoneCount() const { return doneWanted_; }
  int WantedCount() const { return static_cast<int>(order_.size()); }

signals:
  // The song at path has its result, was found unplayable, or is out of reach for now.
  void analysed(const QString& path);
  // Something the user should read, once: a song skipped because its decoding ended Korvel
  // before, or a cache that cannot be written.
  void notice(const QString& text);

public:
  struct SongOutcome;  // how the worker finished with a song; made and taken inside the service

private:
  // Queues the songs of the order that need analysing, starting the worker when none runs.
  void Requeue();
  // Nothing more to do for the song now: analysed, unplayable or out of reach.
  bool Settled(const QString& path) const { return IsDone(path) || outOfReach_.contains(path); }
  void Take(const QString& path, const SongOutcome& outcome);
  void TellCacheProblem(const QString& error);

  QString cacheFolder_;
  SoundOpener openSound_;
  std::shared_ptr<AnalysisQueue> queue_;
  QHash<QString, AnalysisResult> results_;
  QSet<QString> detailLetGo_;  // analysed songs whose result was kept without its detail
  QSet<QString> unplayable_;
  QSet<QString> outOfReach_;
  QStringList order_;  // the songs last wanted, each once
  QSet<QString> wanted_;
  QStringList deckSongs_;
  int doneWanted_ = 0;  // of order_, how many are settled
  bool cacheProblemTold_ = false;
  std::shared_ptr<WorkerJob> worker_;
  bool stopped_ = false;
  MountWatcher mounts_;
  // Last member: going away stops the worker before anything it delivers to is gone.
  WorkerThreads workers_{this, "korvel-analysis"};
};
