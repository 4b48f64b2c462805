/*
 * Keeps the order in which songs are analysed, under one mutex. Replace sets a new order with the
 * decks' songs first, skipping the song being analysed and any whose result is being delivered;
 * true tells the caller to take songs with TakeNext until it returns nothing. While analysing,
 * ShouldYield says when to PutBack, and Delivering then Taken cover a result's handover.
 */
#include "analysis/analysisqueue.h"

bool AnalysisQueue::Replace(const QStringList& paths, int deckSongCount, Clock::time_point now) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const bool deckSongsWaitedBefore = deckSongsWaiting_ > 0;
  waiting_.clear();
  deckSongsWaiting_ = 0;
  currentIsDeckSong_ = false;
  for (int i = 0; i < paths.size(); ++i) {
    const bool deckSong = i < deckSongCount;
    if (paths[i] == current_) {
      currentIsDeckSong_ = deckSong;
      continue;
    }
    if (delivering_.contains(paths[i])) {
      continue;
    }
    waiting_.push_back(paths[i]);
    deckSongsWaiting_ += deckSong ? 1 : 0;
  }
  // A deck's song that waited already keeps its wait: a new order does not lengthen it.
  if (deckSongsWaiting_ > 0 && !deckSongsWaitedBefore) {
    deckSongWaitsFrom_ = now;
  }
  // Only one taker at a time: a taker already running picks up the new order at its next TakeNext.
  if (taking_ || waiting_.empty()) {
    return false;
  }
  taking_ = true;
  return true;
}

std::optional<QString> AnalysisQueue::TakeNext() {
  const std::lock_guard<std::mutex> lock(mutex_);
  current_.reset();
  if (waiting_.empty()) {
    taking_ = false;
    return std::nullopt;
  }
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  // The decks' songs sit at the front, so while any wait, the song taken is one of them.
  currentIsDeckSong_ = deckSongsWaiting_ > 0;
  deckSongsWaiting_ -= currentIsDeckSong_ ? 1 : 0;
  return current_;
}

bool AnalysisQueue::ShouldYield(Clock::time_point now) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return current_ && !currentIsDeckSong_ && deckSongsWaiting_ > 0 &&
         now - deckSongWaitsFrom_ >= deckSongWait_;
}

void AnalysisQueue::PutBack() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!current_) {
    return;
  }
  // Goes behind the waiting deck songs so they run first; with two waiting, it goes to index 2.
  waiting_.insert(waiting_.begin() + deckSongsWaiting_, std::move(*current_));
  current_.reset();
}

void AnalysisQueue::Delivering() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (current_) {
    delivering_.insert(*current_);
    current_.reset();
  }
}

void AnalysisQueue::Taken(const QString& path) {
  const std::lock_guard<std::mutex> lock(mutex_);
  delivering_.remove(path);
}

bool AnalysisQueue::CurrentIsDeckSong() const {
  const std::lock_guard lock(mutex_);
  return current_ && currentIsDeckSong_;
}
