#include "analysis/analysisqueue.h"

bool AnalysisQueue::Replace(const QStringList& paths) {
  const std::lock_guard<std::mutex> lock(mutex_);
  waiting_.assign(paths.begin(), paths.end());
  if (taking_ || waiting_.empty()) {
    return false;
  }
  taking_ = true;
  return true;
}

std::optional<QString> AnalysisQueue::TakeNext() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (waiting_.empty()) {
    taking_ = false;
    return std::nullopt;
  }
  QString next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}
