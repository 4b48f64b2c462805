#include "engine/output/nulloutput.h"

#include "engine/mix/mixer.h"
#include "engine/realtimeguard.h"

#include <chrono>

NullOutput::NullOutput(std::shared_ptr<Mixer> mixer, int outputId, int periodFrames)
    : mixer_(std::move(mixer)),
      outputId_(outputId),
      periodFrames_(periodFrames),
      buffer_(static_cast<std::size_t>(periodFrames) * 2) {
  thread_ = std::thread([this] { Run(); });
}

NullOutput::~NullOutput() {
  stop_.store(true);
  thread_.join();
}

void NullOutput::Run() {
  realtime::RequestRealtimePriority();
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(
      static_cast<std::int64_t>(1e9 * periodFrames_ / mixer_->SampleRate()));
  auto due = Clock::now();
  while (!stop_.load(std::memory_order_relaxed)) {
    const auto started = Clock::now();
    if (started - due > period) {
      late_.fetch_add(1, std::memory_order_relaxed);
      due = started;  // catch up instead of rushing through the missed periods
    }
    {
      realtime::Scope audioThread;
      mixer_->Render(outputId_, buffer_.data(), periodFrames_);
    }
    due += period;
    std::this_thread::sleep_until(due);
  }
}
