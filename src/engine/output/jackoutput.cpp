#include "engine/output/jackoutput.h"

#include "engine/realtimeguard.h"

#include <jack/jack.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kClientName = "korvel";
// A look at the server goes by a name of its own, so it never takes Korvel's while it lasts.
constexpr const char* kLookName = "korvel-look";
constexpr std::array<const char*, 4> kPortNames = {"master_l", "master_r", "cue_l", "cue_r"};
// More late periods than this within a second (a quarter of them at 256 frames and 48 kHz):
// the sound is broken up beyond use, and Korvel leaves JACK as if the server had gone.
constexpr int kStormXruns = 50;
constexpr std::int64_t kStormWindowNs = 1'000'000'000;

// libjack prints to stderr when no server answers, which is the ordinary case for a look.
void Quiet(const char*) {}

// A client that never starts a server; nullptr when none answers.
jack_client_t* OpenClient(const char* name) {
  jack_set_error_function(&Quiet);
  jack_set_info_function(&Quiet);
  jack_status_t status{};
  return jack_client_open(name, JackNoStartServer, &status);
}

QStringList PhysicalPlaybackPorts(jack_client_t* client) {
  QStringList names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                      JackPortIsPhysical | JackPortIsInput);
  for (const char** port = ports; port && *port; ++port) {
    names << QString::fromUtf8(*port);
  }
  jack_free(ports);
  return names;
}

// The longest way from a port to the speakers, in frames: the port's own playback latency,
// which the server works out once the graph has settled, or else that of the ports it feeds.
std::uint32_t PlaybackLatencyFrames(jack_client_t* client, jack_port_t* port) {
  jack_latency_range_t range{};
  jack_port_get_latency_range(port, JackPlaybackLatency, &range);
  std::uint32_t frames = range.max;
  const char** connections = jack_port_get_connections(port);
  for (const char** name = connections; name && *name; ++name) {
    if (jack_port_t* fed = jack_port_by_name(client, *name)) {
      jack_port_get_latency_range(fed, JackPlaybackLatency, &range);
      frames = std::max(frames, range.max);
    }
  }
  jack_free(connections);
  return frames;
}

QStringList PortNames(const QString& commaSeparated) {
  QStringList names;
  for (const QString& name : commaSeparated.split(',', Qt::SkipEmptyParts)) {
    if (!name.trimmed().isEmpty()) {
      names << name.trimmed();
    }
  }
  return names;
}

}  // namespace

JackConnections JackConnectionsNamed(const QString& master, const QString& cue) {
  return {PortNames(master), PortNames(cue)};
}

JackOutput::JackOutput(std::shared_ptr<Mixer> mixer, int outputId, CueLayout layout,
                       JackConnections connections)
    : DeviceOutput(std::move(mixer), outputId,
                   layout == CueLayout::None ? CueLayout::None : CueLayout::Channels34),
      interleaved_(static_cast<std::size_t>(kChunkFrames * Channels())) {
  thread_ = std::thread([this, connections = std::move(connections)] { Open(connections); });
}

JackOutput::~JackOutput() {
  KORVEL_ASSERT_NOT_REALTIME();
  thread_.join();
  if (client_) {
    jack_deactivate(client_);
    jack_client_close(client_);
  }
}

bool JackOutput::ServerRuns() { return ServerSampleRate() > 0; }

int JackOutput::ServerSampleRate() {
  jack_client_t* client = OpenClient(kLookName);
  if (!client) {
    return 0;
  }
  const int rate = static_cast<int>(jack_get_sample_rate(client));
  jack_client_close(client);
  return rate;
}

void JackOutput::Open(JackConnections connections) {
  client_ = OpenClient(kClientName);
  if (!client_) {
    Fail("no JACK server runs");
    return;
  }
  const int serverRate = static_cast<int>(jack_get_sample_rate(client_));
  if (serverRate != SampleRate()) {
    Fail(QString("the JACK server runs at %1 Hz and Korvel's engine at %2 Hz; Korvel takes the "
                 "server's rate when it starts on JACK")
             .arg(serverRate)
             .arg(SampleRate()));
    return;
  }
  jack_set_process_callback(
      client_,
      [](jack_nframes_t frames, void* self) {
        return static_cast<JackOutput*>(self)->Process(frames);
      },
      this);
  // JACK's own thread: only atomics are touched; the engine's tick finds the status.
  jack_on_shutdown(
      client_,
      [](void* self) {
        auto* output = static_cast<JackOutput*>(self);
        output->loss_.store(Loss::ServerGone, std::memory_order_release);
        output->MarkEnded();
      },
      this);
  jack_set_xrun_callback(
      client_,
      [](void* self) {
        static_cast<JackOutput*>(self)->OnXrun();
        return 0;
      },
      this);
  if (!RegisterPorts()) {
    Fail("the JACK server refused Korvel's ports");
    return;
  }
  if (jack_activate(client_) != 0) {
    Fail("the JACK server did not start Korvel's client");
    return;
  }
  MarkRunning(Describe(Connect(connections)));
}

bool JackOutput::RegisterPorts() {
  for (int port = 0; port < Channels(); ++port) {
    ports_[port] =
        jack_port_register(client_, kPortNames[port], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!ports_[port]) {
      return false;
    }
  }
  return true;
}

// Connects each pair to the ports named for it, else to the next physical playback ports; what
// it could not connect, for the description.
QString JackOutput::Connect(const JackConnections& connections) {
  const QStringList physical = PhysicalPlaybackPorts(client_);
  const std::array<QStringList, 2> wanted = {
      connections.master.isEmpty() ? physical.mid(0, 2) : connections.master,
      connections.cue.isEmpty() ? physical.mid(2, 2) : connections.cue};
  QStringList unconnected;
  for (int port = 0; port < Channels(); ++port) {
    const QStringList& targets = wanted[port / 2];
    const QString target = targets.value(port % 2);
    if (target.isEmpty() ||
        jack_connect(client_, jack_port_name(ports_[port]), target.toUtf8().constData()) != 0) {
      unconnected << kPortNames[port];
    }
  }
  return unconnected.isEmpty() ? QString()
                               : QString("; %1 not connected").arg(unconnected.join(", "));
}

QString JackOutput::Describe(const QString& connections) const {
  const int rate = SampleRate();
  const std::uint32_t period = jack_get_buffer_size(client_);
  const std::uint32_t latency = PlaybackLatencyFrames(client_, ports_[0]);
  return QString("JACK, %1 frames a period at %2 Hz, %3 ms to the speakers%4%5")
      .arg(period)
      .arg(rate)
      .arg(1000.0 * std::max(latency, period) / rate, 0, 'f', 1)
      .arg(Layout() == CueLayout::None ? QString() : QString(", headphones on cue_l/cue_r"))
      .arg(connections);
}

// JACK's process thread: nothing here locks, allocates or waits.
int JackOutput::Process(std::uint32_t frames) {
  const int ports = Channels();
  std::array<float*, kMaxPorts> buffers{};
  for (int port = 0; port < ports; ++port) {
    buffers[port] = static_cast<float*>(jack_port_get_buffer(ports_[port], frames));
  }
  if (Suspended()) {
    for (int port = 0; port < ports; ++port) {
      std::memset(buffers[port], 0, frames * sizeof(float));
    }
    return 0;
  }
  for (std::uint32_t done = 0; done < frames;) {
    const int chunk = static_cast<int>(std::min<std::uint32_t>(frames - done, kChunkFrames));
    Render(interleaved_.data(), chunk);
    for (int frame = 0; frame < chunk; ++frame) {
      for (int port = 0; port < ports; ++port) {
        buffers[port][done + frame] = interleaved_[frame * ports + port];
      }
    }
    done += static_cast<std::uint32_t>(chunk);
  }
  return 0;
}

// JACK's notification thread.
void JackOutput::OnXrun() {
  xruns_.fetch_add(1, std::memory_order_relaxed);
  const std::int64_t now = NowNs();
  if (now - stormStartNs_ > kStormWindowNs) {
    stormStartNs_ = now;
    stormXruns_ = 0;
  }
  if (++stormXruns_ > kStormXruns) {
    Loss none = Loss::None;
    loss_.compare_exchange_strong(none, Loss::XrunStorm);
    MarkEnded();
  }
}

void JackOutput::Suspend() { SetSuspended(true); }

// The watchdog waits a full second for the next period from now.
void JackOutput::Resume() {
  MarkCallback();
  SetSuspended(false);
}

QString JackOutput::LossReason() const {
  switch (loss_.load(std::memory_order_acquire)) {
    case Loss::ServerGone:
      return "the JACK server stopped or shut Korvel out";
    case Loss::XrunStorm:
      return QString("the JACK server reported more than %1 late periods within a second")
          .arg(kStormXruns);
    case Loss::None:
      break;
  }
  return DeviceOutput::LossReason();
}
