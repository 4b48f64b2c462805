#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class WorkerThreads;

// One piece of work running on a thread of its own. The work reads Stopping() between its steps
// and hands its results to the owner's thread with Deliver.
class WorkerJob : public std::enable_shared_from_this<WorkerJob> {
public:
  struct Shared;
  explicit WorkerJob(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  // True once the job was stopped or its owner is going.
  bool Stopping() const;
  // Runs result on the owner's thread, unless the job is stopped by the time it would run:
  // a stopped job never delivers anything more.
  void Deliver(std::function<void()> result) const;
  // Called on the owner's thread.
  void Stop() { stopped_ = true; }

private:
  std::atomic<bool> stopped_{false};
  std::shared_ptr<Shared> shared_;
};

// Work that may wait on a disk or a mount, each piece on a thread of its own, its results brought
// back to the owner's thread. When the owner goes, every job is stopped and given a short grace;
// one still stuck then (a hung network mount can hold it for minutes) is left to end on its own,
// so closing never hangs.
class WorkerThreads {
public:
  // threadName: what the system shows the threads as (at most 15 characters, a literal).
  WorkerThreads(QObject* owner, const char* threadName);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts work on a new thread. The work must hold nothing of the owner: it may outlive it.
  // What the work throws ends it early, with a warning in the log, and nothing else.
  std::shared_ptr<WorkerJob> Start(std::function<void(const WorkerJob&)> work);

private:
  std::shared_ptr<WorkerJob::Shared> shared_;
  const char* threadName_;
};
