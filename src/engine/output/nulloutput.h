#pragma once

#include "engine/mix/cuelayout.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Mixer;

// Plays into nothing, clocked in real time, so positions, events and automix go on without a
// sound device. Renders one period at a time on its own thread, which sleeps without waking
// while the output rests. It renders with the headphones' layout of the device it stands in
// for, so what is for the headphones only stays off the master, and off a recording, meanwhile.
class NullOutput {
public:
  NullOutput(std::shared_ptr<Mixer> mixer, int outputId, int periodFrames,
             CueLayout layout = CueLayout::None);
  ~NullOutput();  // stops the thread; returns within one period
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;

  int Id() const { return outputId_; }
  // Periods whose render began later than a period after its due time.
  std::uint64_t LatePeriods() const { return late_.load(std::memory_order_relaxed); }

  // User-interface thread. While the mixer has nothing but silence to give, the thread stops
  // rendering after the period under way and waits, so nothing wakes for silence; Resume has
  // it render again at once, its clock starting afresh: a rest is no late period, and nothing
  // is rendered to catch up (the mixer stood, so no position moved). Resting() holds from Rest
  // until Resume, Asleep() while the thread actually waits.
  void Rest();
  void Resume();
  bool Resting() const { return resting_.load(std::memory_order_relaxed); }
  bool Asleep() const { return asleep_.load(std::memory_order_acquire); }

private:
  void Run();
  // Waits while the output rests; false when the output stops meanwhile.
  bool WaitWhileResting();

  std::shared_ptr<Mixer> mixer_;
  const int outputId_;
  const int periodFrames_;
  const CueLayout layout_;
  std::vector<float> buffer_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> late_{0};
  std::mutex restMutex_;
  std::condition_variable restEnded_;
  std::atomic<bool> resting_{false};  // written under restMutex_
  std::atomic<bool> asleep_{false};
  std::thread thread_;
};
