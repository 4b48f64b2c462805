#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>

// The songs waiting to be analysed, shared by the user-interface thread, which sets their order,
// and the one analysis worker, which takes them one at a time. It also knows whether a worker is
// taking from it, so that exactly one runs while songs wait, and which songs are being analysed
// or on their way back to the user-interface thread, so that a new order never queues one a
// second time. The decks' songs come first; one that
// waits longer than the deck song wait for a song of the playlist makes the worker yield: the
// playlist's song goes back behind the decks' songs and is analysed again after them.
class AnalysisQueue {
public:
  using Clock = std::chrono::steady_clock;

  explicit AnalysisQueue(Clock::duration deckSongWait) : deckSongWait_(deckSongWait) {}

  // Replaces what waits with paths, in that order, of which the first deckSongCount are the
  // decks' songs; the song being analysed is left out. True when no worker is taking and one
  // must be started: the caller starts it, and the queue counts it as taking from then on.
  [[nodiscard]] bool Replace(const QStringList& paths, int deckSongCount, Clock::time_point now);
  // The next song to analyse, which is the song being analysed from then on. Nothing when none
  // waits: the worker then ends, and the queue counts none as taking.
  std::optional<QString> TakeNext();
  // The song being analysed is through, its outcome on its way to the user-interface thread,
  // which calls Taken(path) once it has it.
  void Delivering();
  void Taken(const QString& path);
  // True when the song being analysed is no deck's and a deck's song has waited for it for the
  // deck song wait: the worker then stops it and puts it back.
  bool ShouldYield(Clock::time_point now) const;
  // Whether the song being analysed is one of the decks' songs.
  bool CurrentIsDeckSong() const;
  // The song being analysed waits again, right behind the decks' songs.
  void PutBack();

private:
  const Clock::duration deckSongWait_;
  mutable std::mutex mutex_;
  std::deque<QString> waiting_;
  int deckSongsWaiting_ = 0;             // at the front of waiting_
  Clock::time_point deckSongWaitsFrom_;  // while deckSongsWaiting_ > 0
  std::optional<QString> current_;
  QSet<QString> delivering_;
  bool currentIsDeckSong_ = false;
  bool taking_ = false;
};
