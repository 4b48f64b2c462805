#pragma once

#include "engine/output/deviceoutput.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

// Plays the mixer through a PortAudio device: ALSA and JACK directly, and a sound server through
// ALSA's "default" device when Korvel cannot speak to it itself. Every PortAudio call happens on
// this output's own device thread.
class PortAudioOutput : public DeviceOutput {
public:
  // `device` empty picks "pulse", then "default", then PortAudio's default output;
  // `bufferMs` 0 picks about 50 ms on pulse/default and 10 ms on other devices.
  PortAudioOutput(std::shared_ptr<Mixer> mixer, int outputId, const QString& device, int bufferMs,
                  CueLayout layout = CueLayout::None);
  // The names of the output devices PortAudio finds, any of which `device` may name. Looked up
  // on a thread of its own: a device that hangs keeps the list from coming, never the caller.
  static std::future<QStringList> OutputDeviceNames();
  // Keeps PortAudio started, and with it what it found of the devices, until the value is let
  // go: a device that closes and opens again meanwhile is opened at once, where starting
  // PortAudio afresh looks at every device for seconds. Started on a thread of its own; ready
  // once held. Letting go may wait for PortAudio, so it belongs away from the user-interface
  // thread.
  static std::future<std::shared_ptr<void>> HoldLibrary();
  ~PortAudioOutput() override;

  void Suspend() override;
  void Resume() override;

  // Audio thread: PortAudio asks for `frames` frames.
  void OnCallback(float* output, int frames) { Render(output, frames); }
  // PortAudio ended the stream, on its own when the device went away.
  void OnFinished();

private:
  void Run(QString device, int bufferMs);
  void ServeRequests(void* stream, std::unique_lock<std::mutex>& library);

  std::atomic<bool> stopping_{false};  // the stream ends because it was told to
  std::mutex mutex_;
  std::condition_variable requests_;
  bool stop_ = false;           // guarded by mutex_
  bool suspendWanted_ = false;  // guarded by mutex_
  bool streamStopped_ = false;  // guarded by mutex_: stopped, or being stopped
  std::thread thread_;
};
