/*
 * Shared part of every device output: Render runs on the audio callback, fills the buffer from the
 * mixer, then counts frames and stamps the callback time, while Fail, Refuse, MarkRunning and
 * MarkEnded publish status and description for other threads to read.
 */
#include "engine/output/deviceoutput.h"

#include "engine/mix/mixer.h"
#include "engine/realtimeguard.h"

#include <chrono>

DeviceOutput::DeviceOutput(std::shared_ptr<Mixer> mixer, int outputId, CueLayout layout)
    : mixer_(std::move(mixer)), outputId_(outputId), layout_(layout) {}

std::int64_t DeviceOutput::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

QString DeviceOutput::Description() const {
  std::lock_guard<std::mutex> lock(descriptionMutex_);
  return description_;
}

int DeviceOutput::SampleRate() const { return mixer_->SampleRate(); }

void DeviceOutput::Render(float* interleaved, int frames) {
  realtime::Scope audioThread;
  mixer_->Render(outputId_, interleaved, frames, layout_);
  // Relaxed is enough: the watchdog reads each counter as a value of its own, with no other data
  // ordered behind it.
  frames_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
  MarkCallback();
}

void DeviceOutput::Fail(const QString& why) { Publish(Status::Failed, why); }

void DeviceOutput::Refuse(const QString& why) {
  // Set before Fail publishes the status, so a thread that reads Failed with acquire also sees
  // Refused true.
  refused_.store(true, std::memory_order_release);
  Fail(why);
}

void DeviceOutput::MarkRunning(const QString& description) {
  Publish(Status::Running, description);
}

// The description first: whoever sees the new status reads the text that goes with it.
void DeviceOutput::Publish(Status status, const QString& description) {
  {
    std::lock_guard<std::mutex> lock(descriptionMutex_);
    description_ = description;
  }
  status_.store(status, std::memory_order_release);
}

QString DeviceOutput::LossReason() const { return "the sound device stopped"; }

void DeviceOutput::MarkEnded() {
  // Only Running becomes Ended; an Opening or Failed status stays as it is, so a later loss never
  // hides an earlier failure.
  Status running = Status::Running;
  status_.compare_exchange_strong(running, Status::Ended);
}
