#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <mutex>
#include <optional>

// The songs waiting to be analysed, shared by the user-interface thread, which sets their order,
// and the one analysis worker, which takes them one at a time. It also knows whether a worker is
// taking from it, so that exactly one runs while songs wait.
class AnalysisQueue {
public:
  // Replaces what waits with paths, in that order. True when no worker is taking and one must
  // be started: the caller starts it, and the queue counts it as taking from then on.
  [[nodiscard]] bool Replace(const QStringList& paths);
  // The next song to analyse. Nothing when none waits: the worker then ends, and the queue
  // counts none as taking.
  std::optional<QString> TakeNext();

private:
  std::mutex mutex_;
  std::deque<QString> waiting_;
  bool taking_ = false;
};
