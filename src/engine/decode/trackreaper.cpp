/*
 * Destroys tracks on a detached thread: Reap queues each track under the mutex and wakes the
 * thread, which ends them one at a time in arrival order. The reaper and the thread each hold
 * Shared by shared_ptr, so it outlives whichever of them ends first.
 */
#include "engine/decode/trackreaper.h"
#include "platform/threadname.h"

#include "engine/decode/track.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {
constexpr auto kWaitAtEnd = std::chrono::seconds(2);
}  // namespace

// Lives as long as the reaper thread or the reaper, whichever ends later.
struct TrackReaper::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<std::unique_ptr<Track>> tracks;
  bool busy = false;
  bool stopping = false;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return stopping || !tracks.empty(); });
      // Once stopping is set, the thread still drains every queued track before it returns.
      if (tracks.empty()) {
        return;
      }
      std::unique_ptr<Track> track = std::move(tracks.front());
      tracks.pop_front();
      busy = true;
      // The lock is released while the track ends, so Reap and the destructor are not held up by a
      // loader that hangs.
      lock.unlock();
      track.reset();
      lock.lock();
      busy = false;
      idle.notify_all();
    }
  }
};

TrackReaper::TrackReaper() : shared_(std::make_shared<Shared>()) {
  std::thread([shared = shared_] {
    NameThisThread("korvel-reaper");
    shared->Run();
  }).detach();
}

TrackReaper::~TrackReaper() {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  shared_->stopping = true;
  shared_->wake.notify_all();
  // Waits until the queue is empty and no track is mid-destruction, but at most kWaitAtEnd; a
  // destruction still running is left to the detached thread.
  shared_->idle.wait_for(lock, kWaitAtEnd,
                         [this] { return shared_->tracks.empty() && !shared_->busy; });
}

void TrackReaper::Reap(std::unique_ptr<Track> track) {
  if (!track) {
    return;
  }
  std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->tracks.push_back(std::move(track));
  shared_->wake.notify_all();
}
