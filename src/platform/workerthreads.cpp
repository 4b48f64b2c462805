#include "platform/workerthreads.h"

#include "platform/threadname.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <QtGlobal>

#include <exception>
#include <thread>

namespace {

// How long the owner, when it goes, waits for its jobs to see that they are stopped.
constexpr qint64 kGraceMs = 250;

// Runs the work; what it throws ends the job, never the program (an exception leaving a
// thread's function would end Korvel).
void RunCaught(const std::function<void(const WorkerJob&)>& work, const WorkerJob& job) {
  try {
    work(job);
  } catch (const std::exception& error) {
    qWarning("Korvel: a background job ended early: %s", error.what());
  } catch (...) {
    qWarning("Korvel: a background job ended early");
  }
}

}  // namespace

struct WorkerJob::Shared {
  QMutex mutex;
  QWaitCondition jobEnded;
  QObject* owner = nullptr;  // null once the owner is going
  int running = 0;
};

bool WorkerJob::Stopping() const {
  if (stopped_) {
    return true;
  }
  const QMutexLocker lock(&shared_->mutex);
  return shared_->owner == nullptr;
}

void WorkerJob::Deliver(std::function<void()> result) const {
  const QMutexLocker lock(&shared_->mutex);
  if (shared_->owner == nullptr || stopped_) {
    return;
  }
  // The owner cannot go while the lock is held, and a call queued for it is dropped with it.
  QMetaObject::invokeMethod(
      shared_->owner,
      [job = shared_from_this(), result = std::move(result)] {
        if (!job->stopped_) {
          result();
        }
      },
      Qt::QueuedConnection);
}

WorkerThreads::WorkerThreads(QObject* owner, const char* threadName)
    : shared_(std::make_shared<WorkerJob::Shared>()), threadName_(threadName) {
  shared_->owner = owner;
}

WorkerThreads::~WorkerThreads() {
  QMutexLocker lock(&shared_->mutex);
  shared_->owner = nullptr;
  const QDeadlineTimer grace(kGraceMs);
  while (shared_->running > 0) {
    if (!shared_->jobEnded.wait(&shared_->mutex, grace)) {
      break;
    }
  }
}

std::shared_ptr<WorkerJob> WorkerThreads::Start(std::function<void(const WorkerJob&)> work) {
  auto job = std::make_shared<WorkerJob>(shared_);
  {
    const QMutexLocker lock(&shared_->mutex);
    ++shared_->running;
  }
  std::thread([job, shared = shared_, work = std::move(work), name = threadName_] {
    NameThisThread(name);
    RunCaught(work, *job);
    const QMutexLocker lock(&shared->mutex);
    --shared->running;
    shared->jobEnded.wakeAll();
  }).detach();
  return job;
}
