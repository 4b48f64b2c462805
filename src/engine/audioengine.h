#pragma once

#include "engine/decode/mediaopener.h"
#include "engine/decode/track.h"
#include "engine/decode/trackreaper.h"
#include "engine/mix/mixer.h"
#include "engine/output/deviceoutput.h"
#include "engine/output/jackoutput.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <vector>

class EnginePlayer;
class NullOutput;
class QSocketNotifier;

// Opens a sound device for the mixer: the sound server itself when `server`, else the PortAudio
// device `device` (empty: PortAudio's choice), with the channels `layout` needs. The device opens
// on threads of its own.
using DeviceOpener = std::function<std::unique_ptr<DeviceOutput>(
    std::shared_ptr<Mixer> mixer, int outputId, const QString& device, int bufferMs, bool server,
    CueLayout layout)>;
std::unique_ptr<DeviceOutput> OpenDeviceOutput(std::shared_ptr<Mixer> mixer, int outputId,
                                               const QString& device, int bufferMs, bool server,
                                               CueLayout layout);
// Keeps what the sound system found of its devices while a device of its own closes and opens
// again, so the open takes an instant; ready once held, let go with the value.
using DeviceListHolder = std::function<std::future<std::shared_ptr<void>>()>;
std::future<std::shared_ptr<void>> HoldDeviceList();

struct EngineOptions {
  enum class Output {
    Device,   // PortAudio, with the null output while it opens and after it fails
    Null,     // the null output only (korvel-probe, the soak run)
    Offline,  // nothing renders but RenderOffline (tests, benchmarks)
  };
  Output output = Output::Device;
  // PortAudio device name, or kJackDevice for Korvel's own JACK client; empty picks one.
  QString device;
  int bufferMs = 0;  // 0 picks one for the device
  // Where the headphones play on the device. The null output renders the same layout, so a line
  // for the headphones only never reaches the master while it stands in for the device.
  CueLayout cueLayout = CueLayout::None;
  // The engine on JACK takes the running server's rate instead.
  int sampleRate = 48000;
  // Where Korvel's JACK ports are connected at start.
  JackConnections jackConnections;
  int nullPeriodFrames = 480;  // 10 ms at 48 kHz
  std::size_t cacheBytesPerTrack = Track::kDefaultCacheBytes;
  // Opens the media of every track (tests put a decoder of their own in).
  Track::MediaOpener openMedia = OpenMedia;
  // Opens the sound device (tests put a device of their own in).
  DeviceOpener openDevice = OpenDeviceOutput;
  // Holds the device list across a reopen of the device in use (tests put one of their own in).
  DeviceListHolder holdDevices = HoldDeviceList;
};

// The one playback engine of the process: one output stream into which every player is mixed.
// Lives on the user-interface thread: players, events, the watchdog and the release of tracks
// the audio thread has let go of all run from its timer there, and the outcome of an open from
// the wake-up its loader thread sends.
class AudioEngine : public QObject {
  Q_OBJECT
public:
  // Timer events reach players 20 times a second: each one repaints the decks' digits, bar and
  // spectrum, and the whole repaint with its trip to the display costs far more than the look
  // at the players, so the cadence is the display's and no more.
  static constexpr int kTickMs = 50;
  // While nothing needs the display's pace (no player runs, opens or has its length measured,
  // no track waits to be freed, the output rests and no device is opening or being looked up),
  // the tick comes once a second: a standing player's position does not move, and the first
  // command or open brings the display's pace back at once.
  static constexpr int kRestTickMs = 1000;

  explicit AudioEngine(const EngineOptions& options, QObject* parent = nullptr);
  ~AudioEngine() override;

  const EngineOptions& Options() const { return options_; }
  Mixer& GetMixer() { return *mixer_; }
  const MasterTap& Tap() const { return mixer_->Tap(); }

  // For EnginePlayer.
  int RegisterPlayer(EnginePlayer* player);
  void UnregisterPlayer(int playerId);
  // What a loader calls, on its own thread, when its open has ended; the players then look at
  // their tracks on the user-interface thread. It holds the wake-up channel open by itself, so
  // a loader that outlives the engine (stuck in a read at the end) still calls it safely.
  std::function<void()> OpenOutcomeSignal() const;
  // A command was posted to the mixer: a sound device (or the null output) resting in silence
  // starts again, and the tick comes at the display's pace.
  void WakeOutput();
  // Something only the tick watches has begun (an open): the tick comes at the display's pace.
  void WakeTicks();
  // Keeps `track` until the audio thread has applied command `detachSequence`.
  void Retire(std::unique_ptr<Track> track, std::uint64_t detachSequence);

  // Offline engines only: renders `frames` frames (OutputChannels(layout) samples each) if every
  // playing player's sound is decoded.
  bool RenderOffline(float* interleaved, int frames, CueLayout layout = CueLayout::None);

  // Where the sound goes now, for people.
  QString OutputDescription() const;
  // The sound device's stream is stopped while the mixer has only silence to give.
  bool DeviceResting() const;
  // The same of the null output: its thread waits instead of rendering silence.
  bool NullOutputResting() const;
  // The tick comes at kRestTickMs: nothing needs the display's pace.
  bool TicksResting() const { return ticker_.interval() == kRestTickMs; }
  // Tries the sound device again after it was lost or missing.
  void ReopenDevice();
  // Periods of the null output that began late, for the soak run (bench/soak/engine_soak.sh).
  std::uint64_t NullOutputLatePeriods() const;

  // The "Audio" settings page's view of the output (EngineOutputControl).
  // No device plays: the engine keeps time on its null output, for NullOutputReason.
  bool OnNullOutput() const;
  QString NullOutputReason() const;
  // Opens `device` with `bufferMs` and the headphones as `layout` says while the sound goes on
  // where it plays, and switches to it
  // only once it plays (both are then kept for later reopens); a device that fails or does not
  // start within a few seconds is closed and the sound stays where it was. A device of its own
  // cannot be opened twice: a new buffer size or layout for the device in use plays on there
  // until the device list is held, then closes it and opens it again at once (the null output
  // keeps time for that instant), and opens it as it was when the new choice fails. `done`
  // is called from a later tick with why the device does not play, or nothing when it took
  // over. A new choice ends one still opening, which is told so.
  using ReopenDone = std::function<void(const QString& why)>;
  void Reopen(const QString& device, int bufferMs, CueLayout layout, ReopenDone done);
  // The output devices PortAudio finds, with kJackDevice first when a JACK server runs, looked
  // up on a thread of its own; `found` is called from a later tick. A device that hangs leaves
  // the lookup, and `found`, waiting.
  using DevicesFound = std::function<void(const QStringList& names)>;
  void FindDevices(DevicesFound found);

signals:
  // The sound device is missing or was lost; the engine goes on silently. Raised once; while a
  // chosen device opens, only once it is known not to take over.
  void OutputNotice(const QString& text);
  // After each tick, once every player has raised its Timer event.
  void ticked();

private:
  void DeliverOpenOutcomes();
  void ForEachPlayer(void (EnginePlayer::*call)());
  void Tick();
  void ReleaseRetiredTracks();
  void WatchOutput();
  void RestQuietOutput();
  bool NeedsDisplayPace() const;
  void PaceTicks();
  void StartNullOutput();
  std::unique_ptr<DeviceOutput> OpenDevice(bool serverFirst, const QString& device, int bufferMs,
                                           CueLayout layout);
  bool TryPortAudioAfterServer(std::unique_ptr<DeviceOutput>& device, bool& serverFirst,
                               const QString& name, int bufferMs, CueLayout layout);
  void TakeOver();
  void WatchReopen();
  void EndReopen(const QString& why);
  void DeliverDeviceLists();
  void FallBackToNull(const QString& why);
  void LoseDevice(const QString& why);
  bool LeaveJack(const QString& why);
  // Both return a flag set once the device has closed.
  using Closed = std::shared_ptr<const std::atomic<bool>>;
  Closed ReapDevice();
  static Closed Reap(std::unique_ptr<DeviceOutput> device);
  void Notify(const QString& text);
  void GiveHeldNotice();

  EngineOptions options_;
  std::shared_ptr<Mixer> mixer_;
  std::unique_ptr<NullOutput> null_;
  std::unique_ptr<DeviceOutput> device_;
  bool serverFirst_ = false;  // device_ tries the sound server before PortAudio's devices
  bool deviceActive_ = false;
  struct Reopening;  // the device the user chose, while it opens next to the one in use
  std::unique_ptr<Reopening> reopening_;
  std::vector<std::pair<std::future<QStringList>, DevicesFound>> deviceLists_;
  int lastOutputId_ = 0;
  std::uint64_t deviceFramesSeen_ = 0;
  std::int64_t deviceCheckNs_ = 0;
  bool noticeGiven_ = false;
  QString heldNotice_;  // the loss told only if the device being opened does not take over
  QString jackLoss_;    // why JACK was left for the sound server, which is still opening
  std::int64_t quietSinceNs_ = 0;  // 0: the mixer was not quiet at the last tick
  std::int64_t idleSinceNs_ = 0;   // 0: something needed the display's pace at the last tick

  QTimer ticker_;
  struct OpenWake;
  std::shared_ptr<OpenWake> openWake_;  // eventfd: an open has ended
  std::unique_ptr<QSocketNotifier> openWakeNotifier_;
  std::map<int, EnginePlayer*> players_;
  int lastPlayerId_ = 0;
  std::vector<std::pair<std::unique_ptr<Track>, std::uint64_t>> retired_;
  QString nullReason_;  // why the device last stopped or failed to open
  TrackReaper reaper_;  // declared last: ended first, after the outputs let go of every track
};
