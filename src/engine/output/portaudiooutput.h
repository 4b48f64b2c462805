#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class Mixer;

// Plays the mixer through a PortAudio device: ALSA and JACK directly, PulseAudio and PipeWire
// through ALSA's "pulse" and "default" devices. Every PortAudio call happens on this output's
// own device thread, so a device that hangs while opening or closing never holds up the user
// interface. Health is published through atomics for the engine's watchdog.
class PortAudioOutput {
public:
  enum class Status { Opening, Running, Failed, Ended };

  // `device` empty picks "pulse", then "default", then PortAudio's default output;
  // `bufferMs` 0 picks about 50 ms on pulse/default and 10 ms on other devices.
  PortAudioOutput(std::shared_ptr<Mixer> mixer, int outputId, const QString& device, int bufferMs);
  // Stops and closes the stream and waits for the device thread: may block on a stuck device,
  // so the engine destroys outputs away from the user-interface thread.
  ~PortAudioOutput();
  PortAudioOutput(const PortAudioOutput&) = delete;
  PortAudioOutput& operator=(const PortAudioOutput&) = delete;

  int Id() const { return outputId_; }
  Status CurrentStatus() const { return status_.load(std::memory_order_acquire); }
  QString Description() const;  // the device and its buffer, or why it failed
  std::uint64_t FramesRendered() const { return frames_.load(std::memory_order_relaxed); }
  std::int64_t LastCallbackNs() const { return lastCallbackNs_.load(std::memory_order_relaxed); }

  // User-interface thread: stops the stream while the mixer has nothing but silence to give,
  // so neither the audio thread nor the sound server wakes, and starts it again. Suspended()
  // holds from the request to stop until the stream runs again; a stream that cannot start
  // again fails.
  void Suspend();
  void Resume();
  bool Suspended() const { return suspended_.load(std::memory_order_acquire); }

  static std::int64_t NowNs();

  // Audio thread: PortAudio asks for `frames` frames.
  void OnCallback(float* output, int frames);
  // PortAudio ended the stream, on its own when the device went away.
  void OnFinished();

private:
  void Run(QString device, int bufferMs);
  void Fail(const QString& why);
  void ServeRequests(void* stream, std::unique_lock<std::mutex>& library);

  std::shared_ptr<Mixer> mixer_;
  const int outputId_;
  std::atomic<Status> status_{Status::Opening};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<std::int64_t> lastCallbackNs_{0};
  std::atomic<bool> suspended_{false};
  std::atomic<bool> stopping_{false};  // the stream ends because it was told to
  mutable std::mutex mutex_;
  std::condition_variable requests_;
  bool stop_ = false;       // guarded by mutex_
  bool suspendWanted_ = false;  // guarded by mutex_
  bool streamStopped_ = false;  // guarded by mutex_: stopped, or being stopped
  QString description_;     // guarded by mutex_
  std::thread thread_;
};
