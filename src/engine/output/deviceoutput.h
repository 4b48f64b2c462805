#pragma once

#include "engine/mix/cuelayout.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class Mixer;

// A sound device the mixer plays through, opened and served on threads of the output's own so
// that a device that hangs never holds up the user-interface thread. Its health is published
// through atomics for the engine's watchdog.
class DeviceOutput {
public:
  enum class Status { Opening, Running, Failed, Ended };

  // Closes the device and waits for its threads: may block on a stuck device, so the engine
  // destroys outputs away from the user-interface thread.
  virtual ~DeviceOutput() = default;
  DeviceOutput(const DeviceOutput&) = delete;
  DeviceOutput& operator=(const DeviceOutput&) = delete;

  int Id() const { return outputId_; }
  // How its channels carry the master and the headphones.
  CueLayout Layout() const { return layout_; }
  int Channels() const { return OutputChannels(layout_); }
  Status CurrentStatus() const { return status_.load(std::memory_order_acquire); }
  QString Description() const;  // the device and its buffer, or why it failed
  // It failed because the device itself lacks what was asked (channels 3/4): another way to the
  // same device would do no better.
  bool Refused() const { return refused_.load(std::memory_order_acquire); }
  std::uint64_t FramesRendered() const { return frames_.load(std::memory_order_relaxed); }
  std::int64_t LastCallbackNs() const { return lastCallbackNs_.load(std::memory_order_relaxed); }

  // User-interface thread: stops the stream while the mixer has nothing but silence to give,
  // so neither the audio thread nor the sound server wakes, and starts it again. Suspended()
  // holds from the request to stop until the stream runs again; a stream that cannot start
  // again fails.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  bool Suspended() const { return suspended_.load(std::memory_order_acquire); }
  // Why the stream ended without being told to, for people.
  virtual QString LossReason() const;

  static std::int64_t NowNs();

protected:
  DeviceOutput(std::shared_ptr<Mixer> mixer, int outputId, CueLayout layout);

  // Audio thread: the device asks for `frames` frames of Channels() samples each.
  void Render(float* interleaved, int frames);
  void Fail(const QString& why);
  void Refuse(const QString& why);
  void MarkRunning(const QString& description);
  // The stream ended without being told to: the device went away.
  void MarkEnded();
  void MarkCallback() { lastCallbackNs_.store(NowNs(), std::memory_order_relaxed); }
  void SetSuspended(bool suspended) { suspended_.store(suspended, std::memory_order_release); }
  int SampleRate() const;

private:
  void Publish(Status status, const QString& description);

  std::shared_ptr<Mixer> mixer_;
  const int outputId_;
  const CueLayout layout_;
  std::atomic<Status> status_{Status::Opening};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::int64_t> lastCallbackNs_{0};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> refused_{false};
  mutable std::mutex descriptionMutex_;
  QString description_;  // guarded by descriptionMutex_
};
