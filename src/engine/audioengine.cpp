#include "engine/audioengine.h"

#include "engine/engineplayer.h"
#include "engine/output/jackoutput.h"
#include "engine/output/nulloutput.h"
#include "engine/output/portaudiooutput.h"
#include "engine/output/pulseoutput.h"
#include "engine/realtimeguard.h"

#include <QDebug>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

// A device whose callbacks stop for this long, or come far faster than real time, has failed.
constexpr std::int64_t kStalledNs = 1'000'000'000;
constexpr double kRacingFactor = 4.0;
constexpr std::int64_t kRaceWindowNs = 500'000'000;
// A device that has played only silence for this long stops its stream until the next command:
// long enough that a pause between two presses of Play keeps the stream going. The null output
// rests after the same time.
constexpr std::int64_t kQuietBeforeSuspendNs = 1'000'000'000;
// Ticks go on at the display's pace this long after the last thing that needed them, so what
// follows the display (the level meter's fall to rest) sees the same ticks as before the rest.
constexpr std::int64_t kIdleBeforeRestTicksNs = 1'000'000'000;

// The default device and ALSA's "pulse" device are the sound server, which Korvel speaks to
// itself: far fewer wake-ups than through ALSA's plugin.
bool SpeaksToServer(const QString& device) { return device.isEmpty() || device == "pulse"; }

// JACK plays at its server's rate and resamples nothing: an engine that starts on JACK mixes
// at the rate of the server running then.
EngineOptions WithDeviceRate(EngineOptions options) {
  if (options.output == EngineOptions::Output::Device && options.device == kJackDevice) {
    if (const int serverRate = JackOutput::ServerSampleRate(); serverRate > 0) {
      options.sampleRate = serverRate;
    }
  }
  return options;
}

// What PortAudio finds, with Korvel's own JACK client in place of ALSA's JACK plugin.
std::future<QStringList> DeviceNamesWithJack() {
  auto names = std::make_shared<std::promise<QStringList>>();
  std::future<QStringList> found = names->get_future();
  std::thread([names, portAudio = PortAudioOutput::OutputDeviceNames()]() mutable {
    QStringList list = portAudio.get();
    list.removeAll(kJackDevice);
    if (JackOutput::ServerRuns()) {
      list.prepend(kJackDevice);
    }
    names->set_value(list);
  }).detach();
  return found;
}

// Outputs being closed on threads of their own; the engine waits a little for them at the end
// so PortAudio is shut down cleanly, but never for a device that hangs.
std::atomic<int>& OutputsClosing() {
  static std::atomic<int> count{0};
  return count;
}
constexpr auto kCloseWaitAtExit = std::chrono::seconds(2);
// The longest a device chosen by the user may take to start: PortAudio looks at every ALSA and
// JACK device before it opens one, which takes seconds on a busy machine; only a device that
// hangs takes longer.
constexpr std::int64_t kReopenWaitSeconds = 10;

// Lets go of `held` on a thread of its own, counted with the outputs being closed: letting go
// of the sound system may wait for it.
void LetGoAway(std::shared_ptr<void> held) {
  if (!held) {
    return;
  }
  OutputsClosing().fetch_add(1);
  std::thread([held = std::move(held)]() mutable {
    held.reset();
    OutputsClosing().fetch_sub(1);
  }).detach();
}

}  // namespace

std::unique_ptr<DeviceOutput> OpenDeviceOutput(std::shared_ptr<Mixer> mixer, int outputId,
                                               const QString& device, int bufferMs, bool server,
                                               CueLayout layout) {
  if (server) {
    return std::make_unique<PulseOutput>(std::move(mixer), outputId, bufferMs, layout);
  }
  return std::make_unique<PortAudioOutput>(std::move(mixer), outputId, device, bufferMs, layout);
}

std::future<std::shared_ptr<void>> HoldDeviceList() { return PortAudioOutput::HoldLibrary(); }

struct AudioEngine::OpenWake {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ~OpenWake() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

struct AudioEngine::Reopening {
  std::unique_ptr<DeviceOutput> device;  // none while the device in use closes (`closing`)
  Closed closing;
  bool serverFirst = false;
  QString name;
  int bufferMs = 0;
  CueLayout layout = CueLayout::None;
  std::int64_t deadlineNs = 0;
  ReopenDone done;
  // The device in use reopened: it plays on until the device list is held.
  std::future<std::shared_ptr<void>> holding;
  std::shared_ptr<void> held;
  ~Reopening() { LetGoAway(std::move(held)); }
};

AudioEngine::AudioEngine(const EngineOptions& options, QObject* parent)
    : QObject(parent),
      options_(WithDeviceRate(options)),
      mixer_(std::make_shared<Mixer>(options_.sampleRate)) {
  connect(&ticker_, &QTimer::timeout, this, &AudioEngine::Tick);
  ticker_.start(kTickMs);
  switch (options_.output) {
    case EngineOptions::Output::Offline:
      mixer_->SetActiveOutput(++lastOutputId_);
      break;
    case EngineOptions::Output::Null:
      StartNullOutput();
      break;
    case EngineOptions::Output::Device:
      // Sound keeps time on the null output while the device opens on its own thread.
      StartNullOutput();
      ReopenDevice();
      break;
  }
  // Loader threads wake this thread through an eventfd instead of Qt's event queue: they never
  // call into Qt, and what an open found is read from the track itself (Track::State). Should
  // there be no eventfd, the timer still finds the outcome.
  openWake_ = std::make_shared<OpenWake>();
  if (openWake_->fd >= 0) {
    openWakeNotifier_ = std::make_unique<QSocketNotifier>(openWake_->fd, QSocketNotifier::Read);
    connect(openWakeNotifier_.get(), &QSocketNotifier::activated, this,
            &AudioEngine::DeliverOpenOutcomes);
  }
}

AudioEngine::~AudioEngine() {
  ticker_.stop();
  mixer_->SetActiveOutput(Mixer::kNoOutput);
  null_.reset();
  ReapDevice();
  if (reopening_) {
    Reap(std::move(reopening_->device));  // no one is left to tell
    reopening_.reset();
  }
  const auto deadline = std::chrono::steady_clock::now() + kCloseWaitAtExit;
  while (OutputsClosing().load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (auto& [track, sequence] : retired_) {
    reaper_.Reap(std::move(track));  // no output renders any more
  }
  openWakeNotifier_.reset();
}

int AudioEngine::RegisterPlayer(EnginePlayer* player) {
  players_[++lastPlayerId_] = player;
  return lastPlayerId_;
}

void AudioEngine::UnregisterPlayer(int playerId) { players_.erase(playerId); }

std::function<void()> AudioEngine::OpenOutcomeSignal() const {
  return [wake = openWake_] {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake->fd, &one, sizeof one);
  };
}

void AudioEngine::WakeOutput() {
  quietSinceNs_ = 0;
  WakeTicks();
  if (DeviceResting()) {
    mixer_->SetActiveOutput(device_->Id());
    device_->Resume();
  }
  if (null_ && null_->Resting()) {
    null_->Resume();
  }
}

void AudioEngine::WakeTicks() {
  idleSinceNs_ = 0;
  // Only from the rest: restarting the display's pace at every command would put the tick off
  // for as long as commands come faster than it.
  if (ticker_.isActive() && ticker_.interval() != kTickMs) {
    ticker_.start(kTickMs);
  }
}

void AudioEngine::DeliverOpenOutcomes() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(openWake_->fd, &count, sizeof count);
  ForEachPlayer(&EnginePlayer::CheckOpen);
}

void AudioEngine::ForEachPlayer(void (EnginePlayer::*call)()) {
  // Players may be destroyed by the handlers of their own events: walk a copy.
  const auto players = players_;
  for (const auto& [id, player] : players) {
    if (players_.count(id)) {
      (player->*call)();
    }
  }
}

void AudioEngine::Retire(std::unique_ptr<Track> track, std::uint64_t detachSequence) {
  if (track) {
    retired_.emplace_back(std::move(track), detachSequence);
    WakeTicks();
  }
}

void AudioEngine::ReleaseRetiredTracks() {
  const std::uint64_t applied = mixer_->AppliedSequence();
  for (auto it = retired_.begin(); it != retired_.end();) {
    if (it->second <= applied) {
      reaper_.Reap(std::move(it->first));
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
}

bool AudioEngine::RenderOffline(float* interleaved, int frames, CueLayout layout) {
  realtime::Scope audioThread;
  return options_.output == EngineOptions::Output::Offline &&
         mixer_->RenderWhenReady(lastOutputId_, interleaved, frames, layout);
}

void AudioEngine::Tick() {
  ForEachPlayer(&EnginePlayer::Poll);
  ReleaseRetiredTracks();
  WatchOutput();
  WatchReopen();
  GiveHeldNotice();
  RestQuietOutput();
  DeliverDeviceLists();
  PaceTicks();
  emit ticked();
}

bool AudioEngine::NeedsDisplayPace() const {
  if (!retired_.empty() || reopening_ || !deviceLists_.empty()) {
    return true;
  }
  // A device opening is watched until it plays or fails; one that plays, for a stall and for
  // the quiet that rests it.
  if (device_ && !DeviceResting()) {
    return true;
  }
  if (null_ && !deviceActive_ && !null_->Resting()) {
    return true;
  }
  for (const auto& [id, player] : players_) {
    if (player->NeedsPolling()) {
      return true;
    }
  }
  return false;
}

// The tick rests once nothing has needed it for a while; whatever needs it again (a command, an
// open, a track to free, a reopen, a device lookup) brings the display's pace back at once.
void AudioEngine::PaceTicks() {
  if (NeedsDisplayPace()) {
    WakeTicks();
    return;
  }
  const std::int64_t now = DeviceOutput::NowNs();
  if (idleSinceNs_ == 0) {
    idleSinceNs_ = now;
  } else if (now - idleSinceNs_ >= kIdleBeforeRestTicksNs && ticker_.interval() != kRestTickMs) {
    ticker_.setInterval(kRestTickMs);
  }
}

void AudioEngine::StartNullOutput() {
  null_ = std::make_unique<NullOutput>(mixer_, ++lastOutputId_, options_.nullPeriodFrames,
                                       options_.cueLayout);
  mixer_->SetActiveOutput(null_->Id());
}

void AudioEngine::ReopenDevice() {
  if (options_.output != EngineOptions::Output::Device || (device_ && deviceActive_)) {
    return;
  }
  ReapDevice();
  serverFirst_ = SpeaksToServer(options_.device);
  device_ = OpenDevice(serverFirst_, options_.device, options_.bufferMs, options_.cueLayout);
  WakeTicks();
}

std::unique_ptr<DeviceOutput> AudioEngine::OpenDevice(bool serverFirst, const QString& device,
                                                      int bufferMs, CueLayout layout) {
  if (device == kJackDevice) {
    return std::make_unique<JackOutput>(mixer_, ++lastOutputId_, layout, options_.jackConnections);
  }
  return options_.openDevice(mixer_, ++lastOutputId_, device, bufferMs, serverFirst, layout);
}

// No sound server answers: PortAudio looks for a device of its own. True when it was asked to.
// `device` does not play yet. A server that answered but whose device lacks what was asked is
// not asked again through ALSA's plugin, which would say yes and fold channels 3/4 into the
// room.
bool AudioEngine::TryPortAudioAfterServer(std::unique_ptr<DeviceOutput>& device, bool& serverFirst,
                                          const QString& name, int bufferMs, CueLayout layout) {
  if (!serverFirst || device->CurrentStatus() != DeviceOutput::Status::Failed ||
      device->Refused()) {
    return false;
  }
  Reap(std::move(device));
  serverFirst = false;
  device = OpenDevice(false, name, bufferMs, layout);
  return true;
}

// device_ plays: it renders from now on, in place of the null output.
void AudioEngine::TakeOver() {
  mixer_->SetActiveOutput(device_->Id());
  null_.reset();
  deviceActive_ = true;
  deviceFramesSeen_ = device_->FramesRendered();
  deviceCheckNs_ = DeviceOutput::NowNs();
}

void AudioEngine::WatchOutput() {
  if (!device_) {
    return;
  }
  const DeviceOutput::Status status = device_->CurrentStatus();
  if (!deviceActive_) {
    if (TryPortAudioAfterServer(device_, serverFirst_, options_.device, options_.bufferMs,
                                options_.cueLayout)) {
      return;
    }
    if (status == DeviceOutput::Status::Failed) {
      const QString why = jackLoss_.isEmpty()
                              ? device_->Description()
                              : QString("%1, and %2").arg(jackLoss_, device_->Description());
      jackLoss_.clear();
      LoseDevice(why);
    } else if (status == DeviceOutput::Status::Running && device_->FramesRendered() > 0) {
      TakeOver();
      if (!jackLoss_.isEmpty()) {
        Notify(QString("Sound left JACK: %1. Korvel plays on through %2.")
                   .arg(std::exchange(jackLoss_, QString()), device_->Description()));
      }
    }
    return;
  }
  const std::int64_t now = DeviceOutput::NowNs();
  if (status != DeviceOutput::Status::Running) {
    LoseDevice(device_->LossReason());
  } else if (device_->Suspended()) {
    deviceFramesSeen_ = device_->FramesRendered();  // no callbacks are due: nothing to judge
    deviceCheckNs_ = now;
  } else if (now - device_->LastCallbackNs() > kStalledNs) {
    LoseDevice("the sound device stopped asking for sound");
  } else if (now - deviceCheckNs_ >= kRaceWindowNs) {
    const double expected = (now - deviceCheckNs_) * 1e-9 * mixer_->SampleRate();
    const std::uint64_t frames = device_->FramesRendered();
    if (static_cast<double>(frames - deviceFramesSeen_) > kRacingFactor * expected) {
      LoseDevice("the sound device runs out of control");
      return;
    }
    deviceFramesSeen_ = frames;
    deviceCheckNs_ = now;
  }
}

// The sound server and the audio thread rest while nothing plays; WakeOutput starts the stream
// again at the next command, and what the device plays first is silence, so nothing clicks.
// Without a device the null output's thread rests the same way.
void AudioEngine::RestQuietOutput() {
  const bool deviceCanRest = deviceActive_ && !device_->Suspended();
  const bool nullCanRest = !deviceActive_ && null_ && !null_->Resting();
  if (!(deviceCanRest || nullCanRest) || !mixer_->IsQuiet()) {
    quietSinceNs_ = 0;
    return;
  }
  const std::int64_t now = DeviceOutput::NowNs();
  if (quietSinceNs_ == 0) {
    quietSinceNs_ = now;
  } else if (now - quietSinceNs_ >= kQuietBeforeSuspendNs) {
    if (deviceCanRest) {
      // Until the stream runs again the device plays silence and commands wait in the queue:
      // nothing rendered while it stops is lost with what the stop drops.
      mixer_->SetActiveOutput(Mixer::kNoOutput);
      device_->Suspend();
    } else {
      // Commands wait in the queue until WakeOutput has the null output render again.
      null_->Rest();
    }
    quietSinceNs_ = 0;
  }
}

void AudioEngine::FallBackToNull(const QString& why) {
  if (!null_) {
    StartNullOutput();
  }
  deviceActive_ = false;
  nullReason_ = why;
  ReapDevice();
  Notify(QString("No sound: %1. Korvel plays on silently.").arg(why));
}

void AudioEngine::LoseDevice(const QString& why) {
  if (!LeaveJack(why)) {
    FallBackToNull(why);
  }
}

// The JACK client is gone or never came: the null output keeps time while the desktop's sound
// server opens in its place, as with no device chosen; the notice waits for its outcome. The
// stored choice stays JACK, and choosing JACK again on the "Audio" page opens it again.
bool AudioEngine::LeaveJack(const QString& why) {
  if (options_.device != kJackDevice) {
    return false;
  }
  if (!null_) {
    StartNullOutput();
  }
  nullReason_ = why;
  jackLoss_ = why;
  ReapDevice();
  options_.device.clear();
  serverFirst_ = true;
  device_ = OpenDevice(serverFirst_, options_.device, options_.bufferMs, options_.cueLayout);
  return true;
}

AudioEngine::Closed AudioEngine::ReapDevice() {
  if (device_ && deviceActive_) {
    mixer_->SetActiveOutput(null_ ? null_->Id() : Mixer::kNoOutput);
    deviceActive_ = false;
    if (null_) {
      null_->Resume();  // time goes on there at once, whatever the device was playing
    }
  }
  return Reap(std::move(device_));
}

// Closes a device on a thread of its own: closing a lost device can block.
AudioEngine::Closed AudioEngine::Reap(std::unique_ptr<DeviceOutput> device) {
  auto closed = std::make_shared<std::atomic<bool>>(!device);
  if (device) {
    OutputsClosing().fetch_add(1);
    std::thread([closing = std::move(device), closed]() mutable {
      closing.reset();
      closed->store(true);
      OutputsClosing().fetch_sub(1);
    }).detach();
  }
  return closed;
}

void AudioEngine::Notify(const QString& text) {
  if (noticeGiven_) {
    return;
  }
  if (reopening_) {
    heldNotice_ = text;  // the device being opened may take over in a moment
    return;
  }
  noticeGiven_ = true;
  qWarning().noquote() << "Korvel:" << text;
  emit OutputNotice(text);
}

void AudioEngine::GiveHeldNotice() {
  if (!reopening_ && !heldNotice_.isEmpty()) {
    Notify(std::exchange(heldNotice_, QString()));
  }
}

QString AudioEngine::OutputDescription() const {
  if (deviceActive_ && device_) {
    return device_->Description();
  }
  return options_.output == EngineOptions::Output::Offline ? QString("offline")
                                                           : QString("no sound device");
}

bool AudioEngine::DeviceResting() const { return deviceActive_ && device_->Suspended(); }

bool AudioEngine::NullOutputResting() const { return null_ && null_->Asleep(); }

std::uint64_t AudioEngine::NullOutputLatePeriods() const {
  return null_ ? null_->LatePeriods() : 0;
}

bool AudioEngine::OnNullOutput() const {
  return options_.output != EngineOptions::Output::Offline && !deviceActive_;
}

QString AudioEngine::NullOutputReason() const {
  if (!OnNullOutput()) {
    return {};
  }
  if (options_.output == EngineOptions::Output::Null) {
    return QString("this Korvel plays without a sound device");
  }
  return device_ ? QString("the sound device is still opening") : nullReason_;
}

void AudioEngine::Reopen(const QString& device, int bufferMs, CueLayout layout, ReopenDone done) {
  if (options_.output != EngineOptions::Output::Device) {
    done(QString("this Korvel plays without a sound device"));
    return;
  }
  EndReopen(QString("another sound device was chosen"));
  WakeTicks();
  reopening_.reset(new Reopening{nullptr,
                                 nullptr,
                                 SpeaksToServer(device),
                                 device,
                                 bufferMs,
                                 layout,
                                 DeviceOutput::NowNs() + kReopenWaitSeconds * 1'000'000'000,
                                 std::move(done),
                                 {},
                                 nullptr});
  if (device_ && device == options_.device && !reopening_->serverFirst) {
    reopening_->holding = options_.holdDevices();
  } else {
    reopening_->device = OpenDevice(reopening_->serverFirst, device, bufferMs, layout);
  }
}

// The chosen device takes over once it plays; until then the sound stays where it was.
void AudioEngine::WatchReopen() {
  if (!reopening_) {
    return;
  }
  Reopening& chosen = *reopening_;
  const bool late = DeviceOutput::NowNs() >= chosen.deadlineNs;
  if (chosen.holding.valid()) {
    if (chosen.holding.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      if (late) {
        EndReopen(
            QString("the sound system did not answer within %1 seconds").arg(kReopenWaitSeconds));
      }
      return;
    }
    chosen.held = chosen.holding.get();
    if (!null_) {
      StartNullOutput();  // time goes on for the instant the device closes and opens again
    }
    chosen.closing = ReapDevice();
  }
  if (!chosen.device && chosen.closing && !chosen.closing->load()) {
    if (late) {
      EndReopen(QString("the sound device in use did not close within %1 seconds")
                    .arg(kReopenWaitSeconds));
    }
    return;
  }
  if (!chosen.device) {
    chosen.device = OpenDevice(chosen.serverFirst, chosen.name, chosen.bufferMs, chosen.layout);
    return;
  }
  if (TryPortAudioAfterServer(chosen.device, chosen.serverFirst, chosen.name, chosen.bufferMs,
                              chosen.layout)) {
    return;
  }
  const DeviceOutput::Status status = chosen.device->CurrentStatus();
  if (status == DeviceOutput::Status::Running && chosen.device->FramesRendered() > 0) {
    const std::unique_ptr<Reopening> done = std::move(reopening_);
    // Straight from the device in use (or the null output) to the new one.
    mixer_->SetActiveOutput(done->device->Id());
    deviceActive_ = false;
    ReapDevice();
    device_ = std::move(done->device);
    serverFirst_ = done->serverFirst;
    options_.device = done->name;
    options_.bufferMs = done->bufferMs;
    options_.cueLayout = done->layout;
    TakeOver();
    nullReason_.clear();
    heldNotice_.clear();   // the device lost meanwhile was replaced: nothing was lost
    noticeGiven_ = false;  // a later loss of this device is told again
    done->done(QString());
  } else if (status == DeviceOutput::Status::Failed) {
    EndReopen(chosen.device->Description());
  } else if (status == DeviceOutput::Status::Ended) {
    EndReopen(QString("the sound device stopped as soon as it started"));
  } else if (late) {
    EndReopen(QString("the sound device did not start within %1 seconds").arg(kReopenWaitSeconds));
  }
}

// Said to the one who chose the device, rather than in a notice; the sound stays where it was.
void AudioEngine::EndReopen(const QString& why) {
  if (!reopening_) {
    return;
  }
  const std::unique_ptr<Reopening> ended = std::move(reopening_);
  Reap(std::move(ended->device));
  if (!deviceActive_) {
    nullReason_ = why;
  }
  if (ended->closing && !device_) {
    ReopenDevice();  // the device closed for a new buffer size opens again as it was
  }
  ended->done(why);
}

void AudioEngine::FindDevices(DevicesFound found) {
  deviceLists_.emplace_back(DeviceNamesWithJack(), std::move(found));
  WakeTicks();
}

void AudioEngine::DeliverDeviceLists() {
  std::vector<std::pair<QStringList, DevicesFound>> ready;  // told after: one may ask again
  for (auto it = deviceLists_.begin(); it != deviceLists_.end();) {
    if (it->first.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
      ready.emplace_back(it->first.get(), std::move(it->second));
      it = deviceLists_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [names, found] : ready) {
    found(names);
  }
}
