#pragma once

#include "engine/output/deviceoutput.h"

#include <atomic>
#include <memory>

struct pa_context;
struct pa_io_event;
struct pa_sink_info;
struct pa_mainloop_api;
struct pa_stream;
struct pa_threaded_mainloop;

// Plays the mixer straight into a PulseAudio (or PipeWire) server, without ALSA's plugin in
// between: the server asks for a quarter of the buffer at a time and the server's own client
// thread renders it, so a playing deck costs one wake-up per quarter buffer, in Korvel and in the
// server alike. A rest corks the stream: the
// buffered silence waits in the server and nothing wakes until the stream is uncorked.
class PulseOutput : public DeviceOutput {
public:
  // `bufferMs` 0 picks 50 ms. Connecting happens on the client thread; the status tells
  // when the stream plays or why there is no server.
  PulseOutput(std::shared_ptr<Mixer> mixer, int outputId, int bufferMs,
              CueLayout layout = CueLayout::None);
  ~PulseOutput() override;

  void Suspend() override;
  void Resume() override;

private:
  static constexpr int kDefaultBufferMs = 50;
  static constexpr int kRequestsPerBuffer = 4;

  void OnContextState();
  void FailOrEnd(const char* whileOpening);
  void OpenStream();
  void OnStreamState();
  void MarkPlaying();
  // The headphones on channels 3/4 play only on a device with a rear pair: the server's answer
  // about the device the stream went to decides.
  void CheckRearPair();
  void OnSinkInfo(const pa_sink_info* info, int eol);
  void OnWrite(std::size_t bytes);
  void ApplyCork();
  void RequestCork(bool corked);

  std::size_t FrameBytes() const { return Channels() * sizeof(float); }

  int bufferMs_;
  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_mainloop_api* api_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;  // client thread only, after the context is ready
  int wakeFd_ = -1;              // eventfd: the user-interface thread wants the cork changed
  pa_io_event* wakeEvent_ = nullptr;
  std::atomic<bool> corkWanted_{false};
  bool corked_ = false;  // client thread only
};
