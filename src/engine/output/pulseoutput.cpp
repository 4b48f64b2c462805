#include "engine/output/pulseoutput.h"

#include "engine/realtimeguard.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr const char* kNoClient = "the sound server's client could not be started";

QString ServerError(pa_context* context, const char* what) {
  return QString("%1 (%2)").arg(what, pa_strerror(pa_context_errno(context)));
}

// The headphones on channels 3/4 are the card's second pair. The server must never fold them
// into the first pair (the room) on a device that has only one: it leaves them out instead, and
// the stream is refused there (CheckRearPair).
pa_channel_map ChannelMap(int channels) {
  pa_channel_map map{};
  if (channels == 4) {
    map.channels = 4;
    map.map[0] = PA_CHANNEL_POSITION_FRONT_LEFT;
    map.map[1] = PA_CHANNEL_POSITION_FRONT_RIGHT;
    map.map[2] = PA_CHANNEL_POSITION_REAR_LEFT;
    map.map[3] = PA_CHANNEL_POSITION_REAR_RIGHT;
  } else {
    pa_channel_map_init_stereo(&map);
  }
  return map;
}

QString LayoutDescription(CueLayout layout) {
  switch (layout) {
    case CueLayout::Split:
      return ", headphones on the right";
    case CueLayout::Channels34:
      return ", headphones on 3/4";
    case CueLayout::None:
      break;
  }
  return {};
}

}  // namespace

PulseOutput::PulseOutput(std::shared_ptr<Mixer> mixer, int outputId, int bufferMs, CueLayout layout)
    : DeviceOutput(std::move(mixer), outputId, layout),
      bufferMs_(bufferMs > 0 ? bufferMs : kDefaultBufferMs) {
  mainloop_ = pa_threaded_mainloop_new();
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!mainloop_ || wakeFd_ < 0) {
    Fail(kNoClient);
    return;
  }
  pa_threaded_mainloop_set_name(mainloop_, "korvel-audio");
  api_ = pa_threaded_mainloop_get_api(mainloop_);
  wakeEvent_ = api_->io_new(
      api_, wakeFd_, PA_IO_EVENT_INPUT,
      [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) {
        static_cast<PulseOutput*>(self)->ApplyCork();
      },
      this);
  context_ = pa_context_new(api_, "Korvel");
  if (!context_) {
    Fail(kNoClient);
    return;
  }
  pa_context_set_state_callback(
      context_, [](pa_context*, void* self) { static_cast<PulseOutput*>(self)->OnContextState(); },
      this);
  // Connecting never waits here: the socket is non-blocking and the answer comes through
  // OnContextState on the client thread.
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    Fail(ServerError(context_, "no sound server answers"));
    return;
  }
  if (pa_threaded_mainloop_start(mainloop_) < 0) {
    Fail(kNoClient);
  }
}

PulseOutput::~PulseOutput() {
  KORVEL_ASSERT_NOT_REALTIME();
  if (mainloop_) {
    pa_threaded_mainloop_lock(mainloop_);
    if (stream_) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (wakeEvent_) {
      api_->io_free(wakeEvent_);
    }
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
  }
  if (wakeFd_ >= 0) {
    ::close(wakeFd_);
  }
}

void PulseOutput::OnContextState() {
  switch (pa_context_get_state(context_)) {
    case PA_CONTEXT_READY:
      OpenStream();
      break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
      FailOrEnd("no sound server answers");
      break;
    default:
      break;
  }
}

// Before the stream played, the server's answer is why there is no sound; after, the device went
// away.
void PulseOutput::FailOrEnd(const char* whileOpening) {
  if (CurrentStatus() == Status::Opening) {
    Fail(ServerError(context_, whileOpening));
  } else {
    MarkEnded();
  }
}

void PulseOutput::OpenStream() {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(SampleRate()),
                            static_cast<std::uint8_t>(Channels())};
  const pa_channel_map map = ChannelMap(Channels());
  stream_ = pa_stream_new(context_, "Korvel", &spec, &map);
  if (!stream_) {
    Fail(ServerError(context_, "the sound server refused a stream"));
    return;
  }
  pa_stream_set_state_callback(
      stream_, [](pa_stream*, void* self) { static_cast<PulseOutput*>(self)->OnStreamState(); },
      this);
  pa_stream_set_write_callback(
      stream_,
      [](pa_stream*, std::size_t bytes, void* self) {
        static_cast<PulseOutput*>(self)->OnWrite(bytes);
      },
      this);
  // The whole buffer is the latency. The server splits it: half, less two requests, becomes the
  // device's own buffer, which sets how often the server wakes; the rest waits in the stream's
  // queue. Requests of a quarter give the device a quarter too, so the server and Korvel both
  // wake once a quarter buffer. (Requests of a half would leave the device no buffer at all:
  // the server would then wake every half millisecond.)
  const std::uint32_t bufferBytes =
      static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferMs_) * 1000, &spec));
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.tlength = bufferBytes;
  attributes.prebuf = static_cast<std::uint32_t>(-1);
  attributes.minreq = bufferBytes / kRequestsPerBuffer;
  attributes.fragsize = static_cast<std::uint32_t>(-1);
  const int flags =
      PA_STREAM_ADJUST_LATENCY | (Layout() == CueLayout::None ? 0 : PA_STREAM_NO_REMIX_CHANNELS);
  if (pa_stream_connect_playback(stream_, nullptr, &attributes,
                                 static_cast<pa_stream_flags_t>(flags), nullptr, nullptr) < 0) {
    Fail(ServerError(context_, "the sound server refused a stream"));
  }
}

void PulseOutput::OnStreamState() {
  switch (pa_stream_get_state(stream_)) {
    case PA_STREAM_READY:
      // This client thread renders every request: a busy machine must not make it late, or the
      // sink plays silence (a few tens of milliseconds leave little room).
      realtime::RequestRealtimePriority();
      if (Layout() == CueLayout::Channels34) {
        CheckRearPair();
      } else {
        MarkPlaying();
      }
      break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
      FailOrEnd("the sound server refused a stream");
      break;
    default:
      break;
  }
}

void PulseOutput::MarkPlaying() {
  MarkRunning(QString("sound server %1, %2 ms%3")
                  .arg(QString::fromUtf8(pa_context_get_server(context_)))
                  .arg(bufferMs_)
                  .arg(LayoutDescription(Layout())));
}

// Without remixing, the server plays each of the stream's channels on the device's channel of
// the same position and drops the rest: on a device without a rear pair the headphones would
// be lost without a word.
void PulseOutput::CheckRearPair() {
  pa_operation* operation = pa_context_get_sink_info_by_index(
      context_, pa_stream_get_device_index(stream_),
      [](pa_context*, const pa_sink_info* info, int eol, void* self) {
        static_cast<PulseOutput*>(self)->OnSinkInfo(info, eol);
      },
      this);
  if (!operation) {
    Fail(ServerError(context_, "the sound server did not tell the channels of its device"));
    return;
  }
  pa_operation_unref(operation);
}

void PulseOutput::OnSinkInfo(const pa_sink_info* info, int eol) {
  if (CurrentStatus() != Status::Opening) {
    return;
  }
  if (eol < 0) {
    Fail(ServerError(context_, "the sound server did not tell the channels of its device"));
    return;
  }
  if (!info) {
    return;  // the end of the answer, after the device itself
  }
  if (pa_channel_map_has_position(&info->channel_map, PA_CHANNEL_POSITION_REAR_LEFT) &&
      pa_channel_map_has_position(&info->channel_map, PA_CHANNEL_POSITION_REAR_RIGHT)) {
    MarkPlaying();
    return;
  }
  char channels[PA_CHANNEL_MAP_SNPRINT_MAX];
  pa_channel_map_snprint(channels, sizeof channels, &info->channel_map);
  Refuse(QString("the sound server's device \"%1\" has no channels 3/4 for the headphones (only "
                 "%2)")
             .arg(QString::fromUtf8(info->description), QString::fromUtf8(channels)));
}

// The server's request, in as many pieces as its buffers come in.
void PulseOutput::OnWrite(std::size_t bytes) {
  while (bytes >= FrameBytes()) {
    void* data = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream_, &data, &size) < 0 || !data) {
      return;
    }
    const std::size_t frames = std::min(size, bytes) / FrameBytes();
    if (frames == 0) {
      pa_stream_cancel_write(stream_);
      return;
    }
    Render(static_cast<float*>(data), static_cast<int>(frames));
    pa_stream_write(stream_, data, frames * FrameBytes(), nullptr, 0, PA_SEEK_RELATIVE);
    bytes -= frames * FrameBytes();
  }
}

void PulseOutput::Suspend() {
  SetSuspended(true);
  RequestCork(true);
}

void PulseOutput::Resume() { RequestCork(false); }

void PulseOutput::RequestCork(bool corked) {
  corkWanted_.store(corked, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

// Client thread. A corked stream keeps what it holds, so the silence already queued plays first
// when it is uncorked and the next sound starts from its very first sample.
void PulseOutput::ApplyCork() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
  const bool wanted = corkWanted_.load(std::memory_order_acquire);
  if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) {
    SetSuspended(wanted);
    return;
  }
  if (wanted != corked_) {
    corked_ = wanted;
    pa_operation* operation = pa_stream_cork(stream_, wanted ? 1 : 0, nullptr, nullptr);
    if (operation) {
      pa_operation_unref(operation);
    }
  }
  if (!wanted) {
    MarkCallback();  // the watchdog waits a full second for the first request from now
    SetSuspended(false);
  }
}
