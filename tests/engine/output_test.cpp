// The output side: falling back to the null output, and (when the end-to-end script asks)
// playing through the real device.

#include "audiofixtures.h"

#include "engine/audioengine.h"
#include "engine/engineheadphones.h"
#include "engine/engineplayer.h"
#include "engine/output/deviceoutput.h"
#include "engine/output/portaudiooutput.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "enginetesting.h"

namespace {

// The longest the user-interface thread may go without turning its event loop while the device
// is lost. A device that hangs holds it up for a second or more; ThreadSanitizer's own work (its
// shadow memory for the large blocks a track allocates, its reports) takes a few hundred
// milliseconds now and then.
#if defined(KORVEL_THREAD_SANITIZER)
constexpr qint64 kLongestEventLoopGapMs = 500;
#else
constexpr qint64 kLongestEventLoopGapMs = 100;
#endif

// Asks the engine for `device` and runs the event loop until the reopen has ended; why it does
// not play, or nothing when it took over.
QString ReopenAndWait(AudioEngine& engine, const QString& device, int bufferMs,
                      CueLayout layout = CueLayout::None) {
  std::optional<QString> outcome;
  engine.Reopen(device, bufferMs, layout, [&](const QString& why) { outcome = why; });
  EXPECT_TRUE(WaitFor([&] { return outcome.has_value(); }, 20000)) << device.toStdString();
  return outcome.value_or("no answer");
}

// A sound device of the test's own, which one output at a time may hold, as a sound card's
// own device: one whose name starts with "broken", one held by another output or one asked
// for a buffer of 999 ms or one whose name starts with "stereo" asked for four channels fails to
// open; one whose name starts with "gated" opens (or fails) when the test opens the gate; one
// whose name starts with "fragile" is lost when the test says so. Once open, a device asks for
// 5 ms of sound every 5 ms.
class FakeDevice : public DeviceOutput {
public:
  enum class Gate { Closed, Plays, Fails };
  static void Reset() {
    GateState().store(Gate::Closed);
    Lost().store(false);
  }
  static void OpenGate(Gate gate) { GateState().store(gate); }
  static void LoseFragile() { Lost().store(true); }

  FakeDevice(std::shared_ptr<Mixer> mixer, int outputId, const QString& name, int bufferMs,
             CueLayout layout = CueLayout::None)
      : DeviceOutput(std::move(mixer), outputId, layout), name_(name) {
    if (bufferMs == 999) {
      Fail(QString("the sound device \"%1\" refuses a buffer of 999 ms").arg(name));
      return;
    }
    if (name.startsWith("stereo") && Channels() > 2) {
      Fail(QString("the sound device \"%1\" has two channels").arg(name));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(HeldMutex());
      if (name.startsWith("broken") || !Held().insert(name).second) {
        Fail(QString("the sound device \"%1\" could not be opened (busy)").arg(name));
        return;
      }
    }
    holds_ = true;
    thread_ = std::thread([this] { Play(); });
  }
  ~FakeDevice() override {
    stop_.store(true);
    if (thread_.joinable()) {
      thread_.join();
    }
    if (holds_) {
      std::lock_guard<std::mutex> lock(HeldMutex());
      Held().erase(name_);
    }
  }
  void Suspend() override { SetSuspended(true); }
  void Resume() override { SetSuspended(false); }

private:
  static std::atomic<Gate>& GateState() {
    static std::atomic<Gate> gate{Gate::Closed};
    return gate;
  }
  static std::atomic<bool>& Lost() {
    static std::atomic<bool> lost{false};
    return lost;
  }
  // False when the device does not open.
  bool WaitForGate() {
    while (GateState().load() == Gate::Closed) {
      if (stop_.load()) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (GateState().load() == Gate::Fails) {
      Fail(QString("the sound device \"%1\" could not be opened (gone)").arg(name_));
      return false;
    }
    return true;
  }
  void Play() {
    if (name_.startsWith("gated") && !WaitForGate()) {
      return;
    }
    MarkRunning(name_);
    float period[4 * 240];
    while (!stop_.load()) {
      if (name_.startsWith("fragile") && Lost().load()) {
        MarkEnded();
        return;
      }
      Render(period, 240);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  static std::mutex& HeldMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::set<QString>& Held() {
    static std::set<QString> names;
    return names;
  }

  const QString name_;
  bool holds_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::future<std::shared_ptr<void>> HeldAtOnce() {
  std::promise<std::shared_ptr<void>> held;
  held.set_value(std::make_shared<int>(0));
  return held.get_future();
}

// An engine on the test's own devices, starting on `device`.
EngineOptions FakeDeviceOptions(const QString& device, CueLayout layout = CueLayout::None) {
  FakeDevice::Reset();
  EngineOptions options;
  options.device = device;
  options.cueLayout = layout;
  options.openDevice = [](std::shared_ptr<Mixer> mixer, int id, const QString& name, int bufferMs,
                          bool, CueLayout layout) {
    return std::make_unique<FakeDevice>(std::move(mixer), id, name, bufferMs, layout);
  };
  options.holdDevices = HeldAtOnce;
  return options;
}

// A device chosen that does not open leaves the sound on the one that plays; one that opens
// takes over; a new buffer size for the device in use closes it first, and opens it again as
// it was when the size is refused. The player goes on through all of it.
TEST(Output, AChosenDeviceThatFailsKeepsTheOneThatPlays) {
  const EngineOptions options = FakeDeviceOptions("first");
  auto engine = std::make_shared<AudioEngine>(options);
  ASSERT_TRUE(WaitFor([&] { return !engine->OnNullOutput(); }, 5000));
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 30));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  ASSERT_TRUE(player.Run());

  const QString why = ReopenAndWait(*engine, "broken", 20);
  EXPECT_EQ(why, "the sound device \"broken\" could not be opened (busy)");
  EXPECT_EQ(engine->OutputDescription(), "first");
  EXPECT_FALSE(engine->OnNullOutput());
  EXPECT_EQ(engine->Options().device, "first");
  const double afterFailure = player.Position();
  ASSERT_TRUE(WaitFor([&] { return player.Position() > afterFailure + 0.3; }, 5000));

  EXPECT_EQ(ReopenAndWait(*engine, "second", 30), "");
  EXPECT_EQ(engine->OutputDescription(), "second");
  EXPECT_EQ(engine->Options().device, "second");
  EXPECT_EQ(engine->Options().bufferMs, 30);
  const double afterSwitch = player.Position();
  ASSERT_TRUE(WaitFor([&] { return player.Position() > afterSwitch + 0.3; }, 5000));

  EXPECT_EQ(ReopenAndWait(*engine, "second", 40), "");
  EXPECT_EQ(engine->Options().bufferMs, 40);
  EXPECT_EQ(ReopenAndWait(*engine, "second", 999),
            "the sound device \"second\" refuses a buffer of 999 ms");
  EXPECT_EQ(engine->Options().bufferMs, 40);
  ASSERT_TRUE(WaitFor([&] { return engine->OutputDescription() == "second"; }, 5000));
  const double afterRefusal = player.Position();
  ASSERT_TRUE(WaitFor([&] { return player.Position() > afterRefusal + 0.3; }, 5000));
  EXPECT_EQ(player.State(), ServerPlayer::Running);
  EXPECT_TRUE(events.errors.empty());

  // The headphone output is part of the choice: refused, the one in use keeps its layout.
  EXPECT_EQ(ReopenAndWait(*engine, "stereo", 40, CueLayout::Channels34),
            "the sound device \"stereo\" has two channels");
  EXPECT_EQ(engine->Options().cueLayout, CueLayout::None);
  EXPECT_EQ(ReopenAndWait(*engine, "second", 40, CueLayout::Split), "");
  EXPECT_EQ(engine->Options().cueLayout, CueLayout::Split);
  EXPECT_EQ(ReopenAndWait(*engine, "stereo", 40, CueLayout::Split), "");
  EXPECT_EQ(engine->Options().device, "stereo");
  const double afterLayouts = player.Position();
  ASSERT_TRUE(WaitFor([&] { return player.Position() > afterLayouts + 0.3; }, 5000));
}

// The device in use, reopened with a new buffer size and layout, plays on until the device list
// is held, so that closing it and opening it again follow each other at once; the hold is let go
// once the device plays again.
TEST(Output, TheDeviceInUsePlaysOnUntilTheDeviceListIsHeld) {
  EngineOptions options = FakeDeviceOptions("first");
  std::promise<std::shared_ptr<void>> hold;
  options.holdDevices = [&hold] { return hold.get_future(); };
  auto engine = std::make_shared<AudioEngine>(options);
  ASSERT_TRUE(WaitFor([&] { return !engine->OnNullOutput(); }, 5000));

  std::optional<QString> outcome;
  engine->Reopen("first", 40, CueLayout::Split, [&](const QString& why) { outcome = why; });
  WaitFor([] { return false; }, 300);
  EXPECT_FALSE(engine->OnNullOutput());
  EXPECT_EQ(engine->OutputDescription(), "first");
  EXPECT_FALSE(outcome.has_value());

  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> heldWatch = held;
  hold.set_value(std::move(held));
  ASSERT_TRUE(WaitFor([&] { return outcome.has_value(); }, 5000));
  EXPECT_EQ(*outcome, "");
  EXPECT_EQ(engine->Options().bufferMs, 40);
  EXPECT_EQ(engine->Options().cueLayout, CueLayout::Split);
  EXPECT_FALSE(engine->OnNullOutput());
  EXPECT_TRUE(WaitFor([&] { return heldWatch.expired(); }, 5000));
}

// The engine on a device the test takes away while a chosen one opens, with the headphones on
// channels 3/4 and the preview playing a tone cued to them.
class LostDuringReopen : public ::testing::Test {
protected:
  void SetUp() override {
    engine = std::make_shared<AudioEngine>(FakeDeviceOptions("fragile", CueLayout::Channels34));
    QObject::connect(engine.get(), &AudioEngine::OutputNotice,
                     [this](const QString& text) { notices << text; });
    ASSERT_TRUE(WaitFor([&] { return !engine->OnNullOutput(); }, 5000));
    preview = std::make_unique<EnginePlayer>(engine);
    engine->GetMixer().Lines().AssignChannel(preview->Channel(), MixLines::Preview);
    EngineHeadphones(engine).SetCue(HeadphoneBus::Source::Preview, true);
    PlayerEvents events(*preview);
    preview->SetFileName(fixtures::Sine(1000, 30));
    ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
    ASSERT_TRUE(preview->Run());
  }

  // The null output plays from here until the test opens the gate.
  void LoseTheDeviceWhileAnotherOpens() {
    engine->Reopen("gated", 0, CueLayout::Channels34,
                   [this](const QString& why) { outcome = why; });
    FakeDevice::LoseFragile();
    ASSERT_TRUE(WaitFor([&] { return engine->OnNullOutput(); }, 5000));
  }

  std::shared_ptr<AudioEngine> engine;
  std::unique_ptr<EnginePlayer> preview;
  QStringList notices;
  std::optional<QString> outcome;
};

// What is for the headphones only stays off the master while the null output stands in for the
// device: the room's recording and the level meter never hear the preview.
TEST_F(LostDuringReopen, TheNullOutputKeepsTheHeadphonesOffTheMasterAndTheRecording) {
  RecordRing ring(1 << 17);
  engine->GetMixer().AttachRecordRing(&ring);
  LoseTheDeviceWhileAnotherOpens();
  const std::uint64_t atLoss = ring.StreamFrames();
  const double positionAtLoss = preview->Position();
  ASSERT_TRUE(WaitFor([&] { return ring.StreamFrames() > atLoss + 24000; }, 5000));
  EXPECT_GT(preview->Position(), positionAtLoss + 0.3);
  std::vector<float> tap(2 * 2048);
  ASSERT_EQ(engine->Tap().ReadLatest(tap.data(), 2048), 2048);
  engine->GetMixer().AttachRecordRing(nullptr);

  std::vector<float> recorded(2 * 4096);
  float loudest = 0;
  std::uint64_t gapFrames = 0;
  int frames = 0;
  while ((frames = ring.ReadNext(recorded.data(), 4096, gapFrames)) > 0 || gapFrames > 0) {
    for (int i = 0; i < 2 * frames; ++i) {
      loudest = std::max(loudest, std::fabs(recorded[i]));
    }
  }
  EXPECT_LT(loudest, 1e-4f) << "the recording carries the preview";
  for (const float sample : tap) {
    ASSERT_LT(std::fabs(sample), 1e-4f) << "the master carries the preview";
  }
  FakeDevice::OpenGate(FakeDevice::Gate::Plays);
  EXPECT_TRUE(WaitFor([&] { return outcome.has_value(); }, 5000));
}

// The device in use lost while a chosen one opens: the loss is told only when the chosen one
// does not take over, and then once.
struct ChosenOutcome {
  const char* name;
  FakeDevice::Gate gate;
  QStringList notices;
};

class LossDuringReopenNotice : public LostDuringReopen,
                               public ::testing::WithParamInterface<ChosenOutcome> {};

TEST_P(LossDuringReopenNotice, IsToldOnlyWhenTheChosenDeviceDoesNotTakeOver) {
  LoseTheDeviceWhileAnotherOpens();
  WaitFor([] { return false; }, 300);
  EXPECT_TRUE(notices.isEmpty()) << notices.join("; ").toStdString();
  FakeDevice::OpenGate(GetParam().gate);
  ASSERT_TRUE(WaitFor([&] { return outcome.has_value(); }, 5000));
  WaitFor([] { return false; }, 300);
  EXPECT_EQ(notices, GetParam().notices);
  EXPECT_EQ(engine->OnNullOutput(), GetParam().gate == FakeDevice::Gate::Fails);
}

INSTANTIATE_TEST_SUITE_P(
    Chosen, LossDuringReopenNotice,
    ::testing::Values(ChosenOutcome{"plays", FakeDevice::Gate::Plays, {}},
                      ChosenOutcome{"fails",
                                    FakeDevice::Gate::Fails,
                                    {"No sound: the sound device stopped. Korvel plays on "
                                     "silently."}}),
    [](const ::testing::TestParamInfo<ChosenOutcome>& info) { return info.param.name; });

// Channels 3/4 play only where the device has them: the sound server is asked what its device
// has, and ALSA's plugins, which would fold them into the room, are refused. The test's sound
// server plays into a stereo null sink. The sound stays where it was.
TEST(Output, ChannelsThreeAndFourAreRefusedWhereTheDeviceHasNone) {
  if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
    GTEST_SKIP() << "no sound server";
  }
  auto engine = std::make_shared<AudioEngine>(EngineOptions{});
  ASSERT_TRUE(WaitFor([&] { return !engine->OnNullOutput(); }, 20000));
  struct Refusal {
    const char* device;
    const char* reason;
  };
  for (const Refusal& refusal : {Refusal{"", "has no channels 3/4 for the headphones"},
                                 Refusal{"default", "is one of ALSA's plugins"}}) {
    const QString why = ReopenAndWait(*engine, refusal.device, 0, CueLayout::Channels34);
    EXPECT_TRUE(why.contains(refusal.reason)) << refusal.device << ": " << why.toStdString();
    EXPECT_EQ(engine->Options().cueLayout, CueLayout::None);
    EXPECT_TRUE(engine->OutputDescription().startsWith("sound server"))
        << engine->OutputDescription().toStdString();
  }
}

TEST(Output, MissingDeviceFallsBackToSilenceAndSaysSoOnce) {
  EngineOptions options;
  options.device = "no such device";
  auto engine = std::make_shared<AudioEngine>(options);
  QStringList notices;
  QObject::connect(engine.get(), &AudioEngine::OutputNotice,
                   [&](const QString& text) { notices << text; });
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 6));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  player.Run();
  ASSERT_TRUE(WaitFor([&] { return !notices.isEmpty(); }, 20000));
  EXPECT_TRUE(notices[0].contains("no such device")) << notices[0].toStdString();
  // Time goes on on the null output.
  ASSERT_TRUE(WaitFor([&] { return player.Position() > 0.3; }, 5000));
  engine->ReopenDevice();
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(notices.size(), 1);
}

// The settings page's reopen: a device that fails says why and leaves the null output playing;
// the default device (the sound server of scripts/test-env.sh) takes over. The playing player
// goes on from where it was through both.
TEST(Output, ReopenKeepsThePlayersPositionWhetherOrNotTheDeviceOpens) {
  EngineOptions options;
  options.device = "no such device";
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 30));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  player.Run();
  ASSERT_TRUE(WaitFor([&] { return player.Position() > 0.3 && engine->OnNullOutput(); }, 20000));
  std::optional<QStringList> devices;
  engine->FindDevices([&](const QStringList& names) { devices = names; });
  ASSERT_TRUE(WaitFor([&] { return devices.has_value(); }, 20000));
  std::printf("devices: %s\n", qPrintable(devices->join(", ")));

  const double beforeFailure = player.Position();
  const QString why = ReopenAndWait(*engine, "still no such device", 0);
  EXPECT_TRUE(why.contains("still no such device")) << why.toStdString();
  EXPECT_TRUE(engine->OnNullOutput());
  EXPECT_EQ(engine->NullOutputReason(), why);
  ASSERT_TRUE(WaitFor([&] { return player.Position() > beforeFailure + 0.3; }, 5000));

  const double beforeReopen = player.Position();
  const QString failure = ReopenAndWait(*engine, "", 100);
  if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(engine->OnNullOutput());
    EXPECT_EQ(engine->Options().bufferMs, 100);
  }
  std::printf("reopened: %s\n",
              qPrintable(failure.isEmpty() ? engine->OutputDescription() : failure));
  ASSERT_TRUE(WaitFor([&] { return player.Position() > beforeReopen + 0.3; }, 5000));
  EXPECT_EQ(player.State(), ServerPlayer::Running);
  EXPECT_LT(player.Position(), beforeFailure + 10.0) << "the position jumped";
  EXPECT_TRUE(events.errors.empty());
}

// Run by tests/e2e/engine_device_tone.sh, which records the sound server's monitor meanwhile.
TEST(Output, PlaysToneThroughDeviceForTheEndToEndTest) {
  const QByteArray file = qgetenv("KORVEL_E2E_TONE_FILE");
  if (file.isEmpty()) {
    GTEST_SKIP() << "only for the end-to-end test";
  }
  EngineOptions options;
  options.bufferMs = 100;
  auto engine = std::make_shared<AudioEngine>(options);
  ASSERT_TRUE(WaitFor([&] { return engine->OutputDescription() != "no sound device"; }, 10000))
      << "the sound device did not start";
  std::printf("output: %s\n", qPrintable(engine->OutputDescription()));
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(QString::fromLocal8Bit(file));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 10000));
  player.Run();
  ASSERT_TRUE(WaitFor([&] { return player.State() == ServerPlayer::Stopped; }, 20000));
  WaitFor([] { return false; }, 500);  // let the device play out its buffer
}

// With nothing to play the device's stream stops, so the sound server rests too; the next
// command starts it again and the sound plays from where it was. Needs the test sound server.
TEST(Output, DeviceRestsWhileQuietAndPlaysAgainAtTheNextCommand) {
  auto engine = std::make_shared<AudioEngine>(EngineOptions{});
  QStringList notices;
  QObject::connect(engine.get(), &AudioEngine::OutputNotice,
                   [&](const QString& text) { notices << text; });
  if (!WaitFor([&] { return engine->OutputDescription() != "no sound device"; }, 10000)) {
    GTEST_SKIP() << "no sound device";
  }
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 6));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 10000));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(WaitFor([&] { return engine->DeviceResting(); }, 5000)) << "round " << round;
    const double restedAt = player.Position();
    ASSERT_TRUE(player.Run());
    ASSERT_TRUE(WaitFor([&] { return player.Position() > restedAt + 0.3; }, 2000))
        << "no sound after the rest, round " << round;
    EXPECT_FALSE(engine->DeviceResting());
    ASSERT_TRUE(player.Pause());
  }
  EXPECT_TRUE(notices.isEmpty()) << notices.value(0).toStdString();
}

// Without a sound device nothing wakes while the decks stand: the null output's thread waits
// instead of rendering silence, and the tick comes once a second. A command has both at their
// pace again at once, and time goes on from where it stood.
TEST(Output, NullOutputAndTicksRestWhileNothingPlays) {
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 8));
  EXPECT_FALSE(engine->TicksResting()) << "an open is under way";
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 20000));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(
        WaitFor([&] { return engine->NullOutputResting() && engine->TicksResting(); }, 10000))
        << "round " << round;
    const std::uint64_t framesAtRest = engine->Tap().FramesWritten();
    const double restedAt = player.Position();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(engine->Tap().FramesWritten(), framesAtRest) << "silence rendered, round " << round;
    EXPECT_EQ(player.Position(), restedAt);

    ASSERT_TRUE(player.Run());
    EXPECT_FALSE(engine->TicksResting());
    const std::size_t timersAtRun = events.timers.size();
    ASSERT_TRUE(WaitFor([&] { return player.Position() > restedAt + 1.5; }, 5000))
        << "no time after the rest, round " << round;
    EXPECT_FALSE(engine->NullOutputResting());
    EXPECT_FALSE(engine->TicksResting());
    EXPECT_GT(events.timers.size(), timersAtRun + 5) << "Timer events kept the resting pace";
    ASSERT_TRUE(player.Pause());
  }
}

// Points PULSE_SERVER elsewhere for its lifetime. Made before the engine, it puts the variable
// back only once the engine is gone: the sound libraries read the environment on the output's
// threads, and a change meanwhile would race with them.
class PulseServerOverride {
public:
  explicit PulseServerOverride(const char* server)
      : saved_(qgetenv("PULSE_SERVER")), wasSet_(qEnvironmentVariableIsSet("PULSE_SERVER")) {
    qputenv("PULSE_SERVER", server);
  }
  ~PulseServerOverride() {
    if (wasSet_) {
      qputenv("PULSE_SERVER", saved_);
    } else {
      qunsetenv("PULSE_SERVER");
    }
  }

private:
  QByteArray saved_;
  bool wasSet_;
};

// With no sound server to speak to, the default device is looked for through PortAudio; where
// that finds nothing either, the null output keeps time. Either way the engine plays on.
TEST(Output, NoSoundServerFallsBackToPortAudioThenToSilence) {
  const PulseServerOverride noServer("unix:/nonexistent/korvel-no-server");
  auto engine = std::make_shared<AudioEngine>(EngineOptions{});
  EnginePlayer player(engine);
  PlayerEvents events(player);
  player.SetFileName(fixtures::Sine(1000, 6));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, 10000));
  player.Run();
  EXPECT_TRUE(WaitFor([&] { return player.Position() > 0.5; }, 10000));
  EXPECT_FALSE(engine->OutputDescription().startsWith("sound server"))
      << engine->OutputDescription().toStdString();
}

// Runs the event loop like WaitFor and records the longest time between two of its turns: how
// long the user-interface thread was held up.
class EventLoopWatch {
public:
  bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    turn.start();
    while (!condition()) {
      if (clock.elapsed() > timeoutMs) {
        return false;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
      longestGapMs = std::max(longestGapMs, turn.restart());
    }
    return true;
  }
  void Run(int milliseconds) {
    WaitFor([] { return false; }, milliseconds);
  }
  qint64 longestGapMs = 0;
};

// Run by tests/e2e/engine_device_loss.sh, which takes the sound device away once this test has
// created the file named by KORVEL_E2E_LOSS_READY: the engine must carry on on the null output.
TEST(Output, SurvivesLosingTheDeviceForTheEndToEndTest) {
  const QByteArray ready = qgetenv("KORVEL_E2E_LOSS_READY");
  if (ready.isEmpty()) {
    GTEST_SKIP() << "only for the end-to-end test";
  }
  EngineOptions options;
  options.bufferMs = 100;
  auto engine = std::make_shared<AudioEngine>(options);
  QStringList notices;
  QObject::connect(engine.get(), &AudioEngine::OutputNotice,
                   [&](const QString& text) { notices << text; });
  EventLoopWatch loop;
  ASSERT_TRUE(loop.WaitFor([&] { return engine->OutputDescription() != "no sound device"; }, 10000))
      << "the sound device did not start";
  std::printf("output: %s\n", qPrintable(engine->OutputDescription()));
  auto player = std::make_unique<EnginePlayer>(engine);
  PlayerEvents events(*player);
  player->SetFileName(fixtures::Sine(1000, 60));
  ASSERT_TRUE(loop.WaitFor([&] { return events.opened > 0; }, 10000));
  player->Run();
  ASSERT_TRUE(loop.WaitFor([&] { return player->Position() > 0.5; }, 5000))
      << "the device did not play";
  ASSERT_TRUE(notices.isEmpty()) << notices[0].toStdString();

  QFile(QString::fromLocal8Bit(ready)).open(QIODevice::WriteOnly);
  QElapsedTimer sinceLoss;
  sinceLoss.start();
  ASSERT_TRUE(loop.WaitFor([&] { return !notices.isEmpty(); }, 10000))
      << "the loss of the device went unnoticed; output: "
      << engine->OutputDescription().toStdString();
  std::printf("notice after %lld ms: %s\n", static_cast<long long>(sinceLoss.elapsed()),
              qPrintable(notices[0]));
  EXPECT_EQ(engine->OutputDescription(), "no sound device");

  // Time goes on, in real time, on the null output.
  const double noticedAt = player->Position();
  const std::size_t timersAtLoss = events.timers.size();
  loop.Run(1500);
  EXPECT_EQ(player->State(), ServerPlayer::Running);
  EXPECT_GT(player->Position(), noticedAt + 1.0);
  EXPECT_LT(player->Position(), noticedAt + 2.0);
  EXPECT_GE(events.timers.size(), timersAtLoss + 25) << "Timer events stopped";
  EXPECT_GT(events.timers.back(), noticedAt + 1.0);
  EXPECT_EQ(notices.size(), 1);
  std::printf("position %.2f s at the notice, %.2f s 1.5 s later; longest event loop gap %lld ms\n",
              noticedAt, player->Position(), static_cast<long long>(loop.longestGapMs));
  EXPECT_LE(loop.longestGapMs, kLongestEventLoopGapMs) << "the user-interface thread was held up";

  QElapsedTimer teardown;
  teardown.start();
  player.reset();
  engine.reset();
  std::printf("engine closed in %lld ms\n", static_cast<long long>(teardown.elapsed()));
  EXPECT_LT(teardown.elapsed(), 3000) << "closing the engine hung";
}

}  // namespace
