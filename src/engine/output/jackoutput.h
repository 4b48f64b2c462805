#pragma once

#include "engine/output/deviceoutput.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// The device name that picks Korvel's own JACK client ([Audio] Device=jack).
inline constexpr char kJackDevice[] = "jack";

// Where Korvel's JACK ports are connected at start: the named ports ([Audio] JackMaster and
// JackCue), or, when none are named, the first two physical playback ports for the master and
// the next two for the headphones.
struct JackConnections {
  QStringList master;
  QStringList cue;
};
// The port names of the settings: JACK port names separated by commas.
JackConnections JackConnectionsNamed(const QString& master, const QString& cue);

// Plays the mixer as a client of a running JACK server ("korvel"), never starting one: JACK's
// own thread renders each period straight into the ports master_l and master_r, and, with
// headphones, cue_l and cue_r, at the server's period and sample rate, with no buffer of
// Korvel's own on top. The headphones have ports of their own, so whatever headphone layout is
// asked for, the mixer renders its four-channel one and channels 3/4 go to the cue ports.
class JackOutput : public DeviceOutput {
public:
  // Opens the client on a thread of its own; the status tells when the ports play or why they
  // do not. The mixer's rate must be the server's.
  JackOutput(std::shared_ptr<Mixer> mixer, int outputId, CueLayout layout,
             JackConnections connections);
  ~JackOutput() override;  // may wait for a server that hangs

  // A JACK server answers. Asks without starting one; may wait for a server that hangs.
  static bool ServerRuns();
  // The running server's sample rate; 0 when none answers.
  static int ServerSampleRate();

  void Suspend() override;
  void Resume() override;
  QString LossReason() const override;

  // Periods the server reported late (xruns) since the client started.
  std::uint64_t Xruns() const { return xruns_.load(std::memory_order_relaxed); }

private:
  static constexpr int kMaxPorts = 4;
  // A period longer than this is rendered in pieces.
  static constexpr int kChunkFrames = 1024;
  enum class Loss { None, ServerGone, XrunStorm };

  void Open(JackConnections connections);
  bool RegisterPorts();
  QString Connect(const JackConnections& connections);
  QString Describe(const QString& connections) const;
  int Process(std::uint32_t frames);
  void OnXrun();

  jack_client_t* client_ = nullptr;
  std::array<jack_port_t*, kMaxPorts> ports_{};
  std::vector<float> interleaved_;  // one chunk, for the mixer
  std::atomic<Loss> loss_{Loss::None};
  std::atomic<std::uint64_t> xruns_{0};
  std::int64_t stormStartNs_ = 0;  // JACK's notification thread only
  int stormXruns_ = 0;             // JACK's notification thread only
  std::thread thread_;
};
