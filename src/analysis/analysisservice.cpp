#include "analysis/analysisservice.h"

#include "analysis/analysisqueue.h"
#include "analysis/songanalysis.h"
#include "platform/audiodecoder.h"
#include "platform/threadpriority.h"

#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

struct AnalysisService::SongOutcome {
  enum class End { Analysed, Unplayable, OutOfReach };
  End end = End::Unplayable;
  AnalysisResult result;  // when Analysed
  QString cacheError;     // when Analysed and the result could not be stored
};

namespace {

using SongOutcome = AnalysisService::SongOutcome;
using SongEnd = SongOutcome::End;

// The mark that tells the next start which song was being decoded, for as long as it is.
class DecodingMark {
public:
  DecodingMark(const AnalysisCache& cache, const QString& path, const FileStamp& stamp)
      : cache_(cache) {
    cache_.MarkDecoding(path, stamp);
  }
  ~DecodingMark() { cache_.ClearDecodingMark(); }
  DecodingMark(const DecodingMark&) = delete;
  DecodingMark& operator=(const DecodingMark&) = delete;

private:
  const AnalysisCache& cache_;
};

// One song on the worker: from the cache when its file is unchanged, else decoded and stored.
// Nothing when `stopping` answered true before the song was through.
std::optional<SongOutcome> AnalyseSong(const QString& path, const AnalysisCache& cache,
                                       AnalysisCache::Detail detail,
                                       const AnalysisService::SoundOpener& openSound,
                                       const std::function<bool()>& stopping) {
  const std::optional<FileStamp> stamp = AnalysisCache::StampOf(path);
  if (!stamp) {
    return SongOutcome{SongEnd::OutOfReach, {}, {}};
  }
  if (std::optional<CacheEntry> cached = cache.Load(path, *stamp, detail)) {
    if (cached->kind == CacheEntry::Kind::EndedKorvel) {
      return SongOutcome{SongEnd::Unplayable, {}, {}};
    }
    return SongOutcome{SongEnd::Analysed, std::move(cached->result), {}};
  }
  const DecodingMark mark(cache, path, *stamp);
  QString error;
  const std::unique_ptr<AudioDecoder> decoder = openSound(path, error);
  if (!decoder) {
    return SongOutcome{
        AnalysisCache::StampOf(path) ? SongEnd::Unplayable : SongEnd::OutOfReach, {}, {}};
  }
  bool stopped = false;
  std::optional<AnalysisResult> result =
      AnalyseSound(*decoder, [&stopped, &stopping] { return stopped = stopping(); });
  if (stopped) {
    return std::nullopt;
  }
  // A song read in part, or from a file that changed while it was read, is no result: it is
  // tried again later.
  if (!result) {
    return SongOutcome{decoder->Failure() ? SongEnd::OutOfReach : SongEnd::Unplayable, {}, {}};
  }
  if (AnalysisCache::StampOf(path) != stamp) {
    return SongOutcome{SongEnd::OutOfReach, {}, {}};
  }
  const FileSaveResult stored = cache.Store(path, *stamp, *result);
  return SongOutcome{SongEnd::Analysed, std::move(*result),
                     stored.saved ? QString() : stored.error};
}

// AnalyseSong, where a song that makes the analysis throw (a file that asks for more memory
// than there is) is unplayable and the worker goes on.
std::optional<SongOutcome> AnalyseSongCaught(const QString& path, const AnalysisCache& cache,
                                             AnalysisCache::Detail detail,
                                             const AnalysisService::SoundOpener& openSound,
                                             const std::function<bool()>& stopping) {
  try {
    return AnalyseSong(path, cache, detail, openSound, stopping);
  } catch (const std::exception& error) {
    qWarning("Korvel: %s could not be analysed: %s", qPrintable(path), error.what());
  } catch (...) {
    qWarning("Korvel: %s could not be analysed", qPrintable(path));
  }
  return SongOutcome{SongEnd::Unplayable, {}, {}};
}

// The worker: takes song after song until none waits or it is stopped. A song of the playlist
// that a deck's song waits for is put back, to be analysed again after it.
void WorkThrough(const WorkerJob& job, AnalysisQueue& queue, const AnalysisCache& cache,
                 const AnalysisService::SoundOpener& openSound,
                 const std::function<void(const QString&, SongOutcome)>& deliver) {
  const auto stopping = [&job, &queue] {
    return job.Stopping() || queue.ShouldYield(AnalysisQueue::Clock::now());
  };
  while (!job.Stopping()) {
    const std::optional<QString> path = queue.TakeNext();
    if (!path) {
      return;
    }
    // Only the decks' songs keep their detailed waveforms (see Take): another's is not read.
    const AnalysisCache::Detail detail =
        queue.CurrentIsDeckSong() ? AnalysisCache::Detail::Read : AnalysisCache::Detail::Left;
    std::optional<SongOutcome> outcome =
        AnalyseSongCaught(*path, cache, detail, openSound, stopping);
    if (outcome) {
      queue.Delivering();
      deliver(*path, std::move(*outcome));
    } else if (!job.Stopping()) {
      queue.PutBack();
    }
  }
}

QString EndedKorvelNotice(const QString& path) {
  return QString(
             "Korvel ended while analysing %1. That song is not analysed again until its file "
             "changes.")
      .arg(path);
}

}  // namespace

AnalysisService::AnalysisService(QString cacheFolder, SoundOpener openSound, QObject* parent)
    : QObject(parent),
      cacheFolder_(std::move(cacheFolder)),
      openSound_(std::move(openSound)),
      queue_(std::make_shared<AnalysisQueue>(kDeckSongWait)) {
  connect(&mounts_, &MountWatcher::mountsChanged, this, &AnalysisService::RetryOutOfReach);
}

AnalysisService::~AnalysisService() { Stop(); }

void AnalysisService::Stop() {
  stopped_ = true;
  if (worker_) {
    worker_->Stop();
  }
  // Korvel is closing, not ending in the song being decoded: a worker still busy with it when
  // the process ends must not leave that song marked.
  AnalysisCache(cacheFolder_, kAnalyserVersion).ClearDecodingMark();
}

void AnalysisService::SetOrder(const QStringList& paths, int deckSongCount) {
  if (stopped_) {
    return;
  }
  const QSet<QString> wantedBefore = std::exchange(wanted_, {});
  const QStringList deckSongsBefore =
      std::exchange(deckSongs_, paths.mid(0, std::max(deckSongCount, 0)));
  // A song loaded onto a deck whose detailed waveform was let go takes it from the cache again.
  for (const QString& path : deckSongs_) {
    if (detailLetGo_.remove(path)) {
      results_.remove(path);
    }
  }
  order_.clear();
  for (const QString& path : paths) {
    if (wanted_.contains(path)) {
      continue;
    }
    wanted_.insert(path);
    order_.append(path);
    // Wanted anew (added to the playlist again, loaded onto a deck): tried again if it was out
    // of reach.
    const bool newDeckSong = deckSongs_.contains(path) && !deckSongsBefore.contains(path);
    if (!wantedBefore.contains(path) || newDeckSong) {
      outOfReach_.remove(path);
    }
  }
  Requeue();
}

void AnalysisService::RetryOutOfReach() {
  if (stopped_ || outOfReach_.isEmpty()) {
    return;
  }
  outOfReach_.clear();
  Requeue();
}

void AnalysisService::Requeue() {
  QStringList waiting;
  int deckSongsWaiting = 0;
  doneWanted_ = 0;
  for (const QString& path : order_) {
    if (Settled(path)) {
      ++doneWanted_;
      continue;
    }
    waiting.append(path);
    deckSongsWaiting += deckSongs_.contains(path) ? 1 : 0;
  }
  if (!queue_->Replace(waiting, deckSongsWaiting, AnalysisQueue::Clock::now())) {
    return;
  }
  worker_ = workers_.Start([queue = queue_, cache = AnalysisCache(cacheFolder_, kAnalyserVersion),
                            openSound = openSound_, this](const WorkerJob& job) {
    RunThisThreadAtIdlePriority();
    if (const std::optional<QString> ended = cache.TakeSurvivingMark()) {
      job.Deliver([this, text = EndedKorvelNotice(*ended)] { emit notice(text); });
    }
    WorkThrough(job, *queue, cache, openSound,
                [this, &job](const QString& path, SongOutcome outcome) {
                  job.Deliver([this, path, outcome = std::move(outcome)] { Take(path, outcome); });
                });
  });
}

const AnalysisResult* AnalysisService::Result(const QString& path) const {
  const auto found = results_.constFind(path);
  return found == results_.constEnd() ? nullptr : &found.value();
}

void AnalysisService::Take(const QString& path, const SongOutcome& outcome) {
  queue_->Taken(path);
  const bool wasSettled = Settled(path);
  switch (outcome.end) {
    case SongEnd::Analysed: {
      AnalysisResult& result = results_.insert(path, outcome.result).value();
      // Only the decks' songs keep their detailed waveforms: a few hundred bytes a second of
      // song, for thousands of songs, would hold hundreds of megabytes.
      // A deck's song whose waveform was not read (it became a deck's song meanwhile) takes it
      // from the cache when next given as a deck's song.
      if (!deckSongs_.contains(path) || result.detail.peak.empty()) {
        result.detail = {};
        detailLetGo_.insert(path);
      }
      outOfReach_.remove(path);
      break;
    }
    case SongEnd::Unplayable:
      unplayable_.insert(path);
      outOfReach_.remove(path);
      break;
    case SongEnd::OutOfReach:
      outOfReach_.insert(path);
      break;
  }
  if (!wasSettled && wanted_.contains(path)) {
    ++doneWanted_;
  }
  if (!outcome.cacheError.isEmpty()) {
    TellCacheProblem(outcome.cacheError);
  }
  emit analysed(path);
}

void AnalysisService::TellCacheProblem(const QString& error) {
  if (cacheProblemTold_) {
    return;
  }
  cacheProblemTold_ = true;
  emit notice(QString("What Korvel finds in songs cannot be kept in %1 (%2), so they are "
                      "analysed again at every start.")
                  .arg(cacheFolder_, error));
}
