#include "library/backgroundtagreader.h"

#include <QElapsedTimer>
#include <QMutexLocker>

#include <iterator>
#include <utility>

namespace {

// A batch goes to the owner when it holds this many songs or has waited this long: few enough
// to show in a moment, often enough that rows fill as the reader goes.
constexpr size_t kBatchSongs = 32;
constexpr qint64 kBatchMs = 25;

}  // namespace

BackgroundTagReader::BackgroundTagReader(QObject* parent) : QObject(parent) {
  // One thread: files are read in the order asked, and one disk is not sought in two places.
  thread_.setMaxThreadCount(1);
}

BackgroundTagReader::~BackgroundTagReader() {
  stopping_ = true;
  thread_.clear();
  thread_.waitForDone();
}

void BackgroundTagReader::Read(std::vector<Request> requests) {
  if (requests.empty()) {
    return;
  }
  filesPending_ += static_cast<int>(requests.size());
  thread_.start([this, requests = std::move(requests)] { ReadAll(requests); });
}

std::vector<BackgroundTagReader::Arrival> BackgroundTagReader::TakeArrivals() {
  const QMutexLocker lock(&mutex_);
  return std::exchange(arrivals_, {});
}

bool BackgroundTagReader::IsBusy() const {
  const QMutexLocker lock(&mutex_);
  return filesPending_ > 0 || !arrivals_.empty();
}

void BackgroundTagReader::ReadAll(const std::vector<Request>& requests) {
  std::vector<Arrival> batch;
  int filesDone = 0;
  QElapsedTimer sinceDelivery;
  sinceDelivery.start();
  for (const Request& request : requests) {
    if (stopping_) {
      return;
    }
    if (std::optional<SongTags> tags = ReadSongTags(request.path)) {
      batch.push_back({request.songIndex, std::move(*tags)});
    }
    ++filesDone;
    if (batch.size() >= kBatchSongs || sinceDelivery.elapsed() >= kBatchMs) {
      Deliver(batch, std::exchange(filesDone, 0));
      sinceDelivery.restart();
    }
  }
  Deliver(batch, filesDone);
}

void BackgroundTagReader::Deliver(std::vector<Arrival>& batch, int filesDone) {
  bool first = false;
  {
    const QMutexLocker lock(&mutex_);
    filesPending_ -= filesDone;
    // Also the end of the reading when nothing waits to be taken, so the owner sees it is done.
    first = arrivals_.empty() && (!batch.empty() || filesPending_ == 0);
    std::move(batch.begin(), batch.end(), std::back_inserter(arrivals_));
  }
  batch.clear();
  if (first) {
    QMetaObject::invokeMethod(this, &BackgroundTagReader::tagsArrived, Qt::QueuedConnection);
  }
}
