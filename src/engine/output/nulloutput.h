#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class Mixer;

// Plays into nothing, clocked in real time, so positions, events and automix go on without a
// sound device. Renders one period at a time on its own thread.
class NullOutput {
public:
  NullOutput(std::shared_ptr<Mixer> mixer, int outputId, int periodFrames);
  ~NullOutput();  // stops the thread; returns within one period
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;

  int Id() const { return outputId_; }
  // Periods whose render began later than a period after its due time.
  std::uint64_t LatePeriods() const { return late_.load(std::memory_order_relaxed); }

private:
  void Run();

  std::shared_ptr<Mixer> mixer_;
  const int outputId_;
  const int periodFrames_;
  std::vector<float> buffer_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> late_{0};
  std::thread thread_;
};
