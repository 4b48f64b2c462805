#include "analysis/analysisservice.h"

#include "analysis/analysisqueue.h"
#include "analysis/songanalysis.h"
#include "platform/audiodecoder.h"
#include "platform/threadpriority.h"

#include <optional>

namespace {

struct SongOutcome {
  bool stopped = false;                  // the worker was stopped part of the way
  std::optional<AnalysisResult> result;  // nothing when the song could not be analysed
};

// One song on the worker: from the cache when its file is unchanged, else decoded and stored.
SongOutcome AnalyseSong(const QString& path, const AnalysisCache& cache,
                        const AnalysisService::SoundOpener& openSound, const WorkerJob& job);

}  // namespace

AnalysisService::AnalysisService(QString cacheFolder, SoundOpener openSound, QObject* parent)
    : QObject(parent),
      cacheFolder_(std::move(cacheFolder)),
      openSound_(std::move(openSound)),
      queue_(std::make_shared<AnalysisQueue>()) {}

AnalysisService::~AnalysisService() = default;

void AnalysisService::Stop() {
  stopped_ = true;
  if (worker_) {
    worker_->Stop();
  }
}

void AnalysisService::SetOrder(const QStringList& paths) {
  if (stopped_) {
    return;
  }
  QStringList waiting;
  wanted_.clear();
  for (const QString& path : paths) {
    if (wanted_.contains(path)) {
      continue;
    }
    wanted_.insert(path);
    if (!IsDone(path)) {
      waiting.append(path);
    }
  }
  if (!queue_->Replace(waiting)) {
    return;
  }
  worker_ = workers_.Start([queue = queue_, cache = AnalysisCache(cacheFolder_),
                            openSound = openSound_, this](const WorkerJob& job) {
    RunThisThreadAtIdlePriority();
    while (!job.Stopping()) {
      const std::optional<QString> path = queue->TakeNext();
      if (!path) {
        return;
      }
      SongOutcome outcome = AnalyseSong(*path, cache, openSound, job);
      if (outcome.stopped) {
        return;
      }
      job.Deliver([this, path = *path, result = std::move(outcome.result)] { Take(path, result); });
    }
  });
}

const AnalysisResult* AnalysisService::Result(const QString& path) const {
  const auto found = results_.constFind(path);
  return found == results_.constEnd() ? nullptr : &found.value();
}

int AnalysisService::DoneCount() const {
  int done = 0;
  for (const QString& path : wanted_) {
    if (IsDone(path)) {
      ++done;
    }
  }
  return done;
}

void AnalysisService::Take(const QString& path, const std::optional<AnalysisResult>& result) {
  if (result) {
    results_.insert(path, *result);
  } else {
    unplayable_.insert(path);
  }
  emit analysed(path);
}

namespace {

SongOutcome AnalyseSong(const QString& path, const AnalysisCache& cache,
                        const AnalysisService::SoundOpener& openSound, const WorkerJob& job) {
  const std::optional<FileStamp> stamp = AnalysisCache::StampOf(path);
  if (!stamp) {
    return {};
  }
  if (auto cached = cache.Load(path, *stamp)) {
    return {false, std::move(cached)};
  }
  QString error;
  const std::unique_ptr<AudioDecoder> decoder = openSound(path, error);
  if (!decoder) {
    return {};
  }
  std::optional<AnalysisResult> result = AnalyseSound(*decoder, [&job] { return job.Stopping(); });
  if (!result) {
    return {job.Stopping(), std::nullopt};
  }
  // A result that cannot be stored is still used in this run; the next one analyses again.
  [[maybe_unused]] const FileSaveResult stored = cache.Store(path, *stamp, *result);
  return {false, std::move(result)};
}

}  // namespace
