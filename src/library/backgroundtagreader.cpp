#include "library/backgroundtagreader.h"
#include "platform/threadname.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <deque>
#include <iterator>
#include <thread>
#include <utility>

namespace {

// A batch goes to the owner when it holds this many songs or has waited this long: few enough
// to show in a moment, often enough that rows fill as the reader goes.
constexpr size_t kBatchSongs = 32;
constexpr qint64 kBatchMs = 25;
// How long closing waits for the file being read.
constexpr qint64 kShutdownGraceMs = 250;

}  // namespace

struct BackgroundTagReader::Shared {
  QMutex mutex;
  QWaitCondition threadEnded;
  std::deque<Request> queue;
  std::vector<Arrival> arrivals;
  int filesPending = 0;
  // Null once the owner is gone: nothing is delivered any more and the thread ends.
  BackgroundTagReader* owner = nullptr;
  bool threadRunning = false;
};

BackgroundTagReader::BackgroundTagReader(QObject* parent)
    : QObject(parent), shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

BackgroundTagReader::~BackgroundTagReader() {
  QMutexLocker lock(&shared_->mutex);
  shared_->owner = nullptr;
  shared_->queue.clear();
  const QDeadlineTimer grace(kShutdownGraceMs);
  while (shared_->threadRunning) {
    if (!shared_->threadEnded.wait(&shared_->mutex, grace)) {
      break;
    }
  }
}

void BackgroundTagReader::Read(std::vector<Request> requests) {
  if (requests.empty()) {
    return;
  }
  const QMutexLocker lock(&shared_->mutex);
  shared_->filesPending += static_cast<int>(requests.size());
  std::move(requests.begin(), requests.end(), std::back_inserter(shared_->queue));
  if (!shared_->threadRunning) {
    // One thread, while there is work: files are read in the order asked, and one disk is not
    // sought in two places. It holds the shared state, so it may outlive this object.
    shared_->threadRunning = true;
    std::thread([shared = shared_] {
      NameThisThread("korvel-tags");
      ReadQueued(shared);
    }).detach();
  }
}

std::vector<BackgroundTagReader::Arrival> BackgroundTagReader::TakeArrivals(size_t most) {
  const QMutexLocker lock(&shared_->mutex);
  std::vector<Arrival>& arrivals = shared_->arrivals;
  if (arrivals.size() <= most) {
    return std::exchange(arrivals, {});
  }
  const auto end = arrivals.begin() + static_cast<std::ptrdiff_t>(most);
  std::vector<Arrival> taken(std::make_move_iterator(arrivals.begin()),
                             std::make_move_iterator(end));
  arrivals.erase(arrivals.begin(), end);
  QMetaObject::invokeMethod(this, &BackgroundTagReader::tagsArrived, Qt::QueuedConnection);
  return taken;
}

bool BackgroundTagReader::IsBusy() const {
  const QMutexLocker lock(&shared_->mutex);
  return shared_->filesPending > 0 || !shared_->arrivals.empty();
}

void BackgroundTagReader::ReadQueued(const std::shared_ptr<Shared>& shared) {
  std::vector<Arrival> batch;
  int filesDone = 0;
  QElapsedTimer sinceDelivery;
  sinceDelivery.start();
  QMutexLocker lock(&shared->mutex);
  while (shared->owner && !shared->queue.empty()) {
    const Request request = std::move(shared->queue.front());
    shared->queue.pop_front();
    lock.unlock();
    if (std::optional<SongTags> tags = ReadSongTags(request.path)) {
      batch.push_back({request.songIndex, std::move(*tags)});
    }
    ++filesDone;
    lock.relock();
    const bool lastQueued = shared->queue.empty();
    if (lastQueued || batch.size() >= kBatchSongs || sinceDelivery.elapsed() >= kBatchMs) {
      shared->filesPending -= std::exchange(filesDone, 0);
      // Tags arrived where there were none waiting, or the last file was read with nothing
      // waiting (so the owner sees the reading is done): the owner is told once, on its own
      // thread.
      if (shared->owner && shared->arrivals.empty() &&
          (!batch.empty() || shared->filesPending == 0)) {
        QMetaObject::invokeMethod(shared->owner, &BackgroundTagReader::tagsArrived,
                                  Qt::QueuedConnection);
      }
      std::move(batch.begin(), batch.end(), std::back_inserter(shared->arrivals));
      batch.clear();
      sinceDelivery.restart();
    }
  }
  shared->threadRunning = false;
  shared->threadEnded.wakeAll();
}
