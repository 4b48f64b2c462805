#include "engine/audioengine.h"

#include "engine/engineplayer.h"
#include "engine/output/nulloutput.h"
#include "engine/output/portaudiooutput.h"
#include "engine/realtimeguard.h"

#include <QDebug>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A device whose callbacks stop for this long, or come far faster than real time, has failed.
constexpr std::int64_t kStalledNs = 1'000'000'000;
constexpr double kRacingFactor = 4.0;
constexpr std::int64_t kRaceWindowNs = 500'000'000;
// A device that has played only silence for this long stops its stream until the next command:
// long enough that a pause between two presses of Play keeps the stream going.
constexpr std::int64_t kQuietBeforeSuspendNs = 1'000'000'000;

// Outputs being closed on threads of their own; the engine waits a little for them at the end
// so PortAudio is shut down cleanly, but never for a device that hangs.
std::atomic<int>& OutputsClosing() {
  static std::atomic<int> count{0};
  return count;
}
constexpr auto kCloseWaitAtExit = std::chrono::seconds(2);

}  // namespace

AudioEngine::AudioEngine(const EngineOptions& options, QObject* parent)
    : QObject(parent), options_(options), mixer_(std::make_shared<Mixer>(options.sampleRate)) {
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
  connect(&ticker_, &QTimer::timeout, this, &AudioEngine::Tick);
  ticker_.start(kTickMs);
  // Loader threads wake this thread through an eventfd instead of Qt's event queue: they never
  // call into Qt, and what an open found is read from the track itself (Track::State). Should
  // there be no eventfd, the timer still finds the outcome.
  openWake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (openWake_ >= 0) {
    openWakeNotifier_ = std::make_unique<QSocketNotifier>(openWake_, QSocketNotifier::Read);
    connect(openWakeNotifier_.get(), &QSocketNotifier::activated, this,
            &AudioEngine::DeliverOpenOutcomes);
  }
}

AudioEngine::~AudioEngine() {
  ticker_.stop();
  mixer_->SetActiveOutput(Mixer::kNoOutput);
  null_.reset();
  ReapDevice();
  const auto deadline = std::chrono::steady_clock::now() + kCloseWaitAtExit;
  while (OutputsClosing().load() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  retired_.clear();  // the last loader threads end here
  openWakeNotifier_.reset();
  if (openWake_ >= 0) {
    ::close(openWake_);
  }
}

int AudioEngine::RegisterPlayer(EnginePlayer* player) {
  players_[++lastPlayerId_] = player;
  return lastPlayerId_;
}

void AudioEngine::UnregisterPlayer(int playerId) { players_.erase(playerId); }

void AudioEngine::WakeOutput() {
  quietSinceNs_ = 0;
  if (DeviceResting()) {
    mixer_->SetActiveOutput(device_->Id());
    device_->Resume();
  }
}

void AudioEngine::WakeForOpenOutcomes() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(openWake_, &one, sizeof one);
}

void AudioEngine::DeliverOpenOutcomes() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(openWake_, &count, sizeof count);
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
  }
}

void AudioEngine::ReleaseRetiredTracks() {
  const std::uint64_t applied = mixer_->AppliedSequence();
  for (auto it = retired_.begin(); it != retired_.end();) {
    it = it->second <= applied ? retired_.erase(it) : it + 1;
  }
}

bool AudioEngine::RenderOffline(float* interleavedStereo, int frames) {
  realtime::Scope audioThread;
  return options_.output == EngineOptions::Output::Offline &&
         mixer_->RenderWhenReady(lastOutputId_, interleavedStereo, frames);
}

void AudioEngine::Tick() {
  ForEachPlayer(&EnginePlayer::Poll);
  ReleaseRetiredTracks();
  WatchOutput();
  SuspendQuietDevice();
}

void AudioEngine::StartNullOutput() {
  null_ = std::make_unique<NullOutput>(mixer_, ++lastOutputId_, options_.nullPeriodFrames);
  mixer_->SetActiveOutput(null_->Id());
}

void AudioEngine::ReopenDevice() {
  if (options_.output != EngineOptions::Output::Device || (device_ && deviceActive_)) {
    return;
  }
  ReapDevice();
  device_ = std::make_unique<PortAudioOutput>(mixer_, ++lastOutputId_, options_.device,
                                              options_.bufferMs);
  deviceActive_ = false;
}

void AudioEngine::WatchOutput() {
  if (!device_) {
    return;
  }
  const PortAudioOutput::Status status = device_->CurrentStatus();
  if (!deviceActive_) {
    if (status == PortAudioOutput::Status::Failed) {
      FallBackToNull(device_->Description());
    } else if (status == PortAudioOutput::Status::Running && device_->FramesRendered() > 0) {
      // The device plays: it takes over from the null output.
      mixer_->SetActiveOutput(device_->Id());
      null_.reset();
      deviceActive_ = true;
      deviceFramesSeen_ = device_->FramesRendered();
      deviceCheckNs_ = PortAudioOutput::NowNs();
    }
    return;
  }
  const std::int64_t now = PortAudioOutput::NowNs();
  if (status != PortAudioOutput::Status::Running) {
    FallBackToNull("the sound device stopped");
  } else if (device_->Suspended()) {
    deviceFramesSeen_ = device_->FramesRendered();  // no callbacks are due: nothing to judge
    deviceCheckNs_ = now;
  } else if (now - device_->LastCallbackNs() > kStalledNs) {
    FallBackToNull("the sound device stopped asking for sound");
  } else if (now - deviceCheckNs_ >= kRaceWindowNs) {
    const double expected = (now - deviceCheckNs_) * 1e-9 * mixer_->SampleRate();
    const std::uint64_t frames = device_->FramesRendered();
    if (static_cast<double>(frames - deviceFramesSeen_) > kRacingFactor * expected) {
      FallBackToNull("the sound device runs out of control");
      return;
    }
    deviceFramesSeen_ = frames;
    deviceCheckNs_ = now;
  }
}

// The sound server and the audio thread rest while nothing plays; WakeOutput starts the stream
// again at the next command, and the stream primes the device with silence, so nothing clicks.
void AudioEngine::SuspendQuietDevice() {
  if (!deviceActive_ || device_->Suspended() || !mixer_->IsQuiet()) {
    quietSinceNs_ = 0;
    return;
  }
  const std::int64_t now = PortAudioOutput::NowNs();
  if (quietSinceNs_ == 0) {
    quietSinceNs_ = now;
  } else if (now - quietSinceNs_ >= kQuietBeforeSuspendNs) {
    // Until the stream runs again the device plays silence and commands wait in the queue:
    // nothing rendered while it stops is lost with what the stop drops.
    mixer_->SetActiveOutput(Mixer::kNoOutput);
    device_->Suspend();
    quietSinceNs_ = 0;
  }
}

void AudioEngine::FallBackToNull(const QString& why) {
  if (!null_) {
    StartNullOutput();
  }
  deviceActive_ = false;
  ReapDevice();
  Notify(QString("No sound: %1. Korvel plays on silently.").arg(why));
}

// Closes the device on a thread of its own: closing a lost device can block.
void AudioEngine::ReapDevice() {
  if (!device_) {
    return;
  }
  if (deviceActive_) {
    mixer_->SetActiveOutput(null_ ? null_->Id() : Mixer::kNoOutput);
    deviceActive_ = false;
  }
  OutputsClosing().fetch_add(1);
  std::thread([device = std::move(device_)]() mutable {
    device.reset();
    OutputsClosing().fetch_sub(1);
  }).detach();
}

void AudioEngine::Notify(const QString& text) {
  if (noticeGiven_) {
    return;
  }
  noticeGiven_ = true;
  qWarning().noquote() << "Korvel:" << text;
  emit OutputNotice(text);
}

QString AudioEngine::OutputDescription() const {
  if (deviceActive_ && device_) {
    return device_->Description();
  }
  return options_.output == EngineOptions::Output::Offline ? QString("offline") : QString("no sound device");
}

bool AudioEngine::DeviceResting() const { return deviceActive_ && device_->Suspended(); }

std::uint64_t AudioEngine::NullOutputLatePeriods() const { return null_ ? null_->LatePeriods() : 0; }
