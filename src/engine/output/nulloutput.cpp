/*
 * Drives the mixer in real time without a device: the thread started by the constructor renders
 * one period, then sleeps until the next due time, which it derives from the period length and the
 * mixer's sample rate. Rest, Resume and the destructor share restMutex_ and restEnded_ with that
 * thread, so a rest begins before the next render and a wake is never missed.
 */
#include "engine/output/nulloutput.h"
#include "platform/threadname.h"

#include "engine/mix/mixer.h"
#include "engine/realtimeguard.h"

#include <chrono>

NullOutput::NullOutput(std::shared_ptr<Mixer> mixer, int outputId, int periodFrames,
                       CueLayout layout)
    : mixer_(std::move(mixer)),
      outputId_(outputId),
      periodFrames_(periodFrames),
      layout_(layout),
      buffer_(static_cast<std::size_t>(periodFrames) * OutputChannels(layout)) {
  thread_ = std::thread([this] { Run(); });
}

NullOutput::~NullOutput() {
  {
    const std::lock_guard<std::mutex> lock(restMutex_);
    // Setting stop_ under the mutex keeps the wake from landing between the waiting thread's
    // predicate check and its block.
    stop_.store(true);
  }
  restEnded_.notify_one();
  thread_.join();
}

void NullOutput::Rest() {
  const std::lock_guard<std::mutex> lock(restMutex_);
  resting_.store(true, std::memory_order_relaxed);
}

void NullOutput::Resume() {
  {
    const std::lock_guard<std::mutex> lock(restMutex_);
    resting_.store(false, std::memory_order_relaxed);
  }
  restEnded_.notify_one();
}

bool NullOutput::WaitWhileResting() {
  std::unique_lock<std::mutex> lock(restMutex_);
  asleep_.store(true, std::memory_order_release);
  restEnded_.wait(lock, [this] {
    return !resting_.load(std::memory_order_relaxed) || stop_.load(std::memory_order_relaxed);
  });
  asleep_.store(false, std::memory_order_release);
  return !stop_.load(std::memory_order_relaxed);
}

void NullOutput::Run() {
  NameThisThread("korvel-audio");
  realtime::RequestRealtimePriority();
  using Clock = std::chrono::steady_clock;
  // For example, 256 frames at 48000 Hz give a period of 5333333 ns.
  const auto period = std::chrono::nanoseconds(
      static_cast<std::int64_t>(1e9 * periodFrames_ / mixer_->SampleRate()));
  auto due = Clock::now();
  while (!stop_.load(std::memory_order_relaxed)) {
    // The wait is outside any render: the mixer holds nothing of this output's meanwhile.
    if (resting_.load(std::memory_order_relaxed)) {
      if (!WaitWhileResting()) {
        break;
      }
      // Restarting the clock keeps the rest from counting as late periods.
      due = Clock::now();
    }
    const auto started = Clock::now();
    if (started - due > period) {
      late_.fetch_add(1, std::memory_order_relaxed);
      due = started;  // catch up instead of rushing through the missed periods
    }
    {
      realtime::Scope audioThread;
      mixer_->Render(outputId_, buffer_.data(), periodFrames_, layout_);
    }
    due += period;
    std::this_thread::sleep_until(due);
  }
}
