// Korvel's own JACK client, end to end on a JACK server's dummy driver (scripts/test-env.sh
// starts one): a recording client of the test's own takes what Korvel's ports play.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "engine/audioengine.h"
#include "engine/engineplayer.h"
#include "engine/output/jackoutput.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <fcntl.h>
#include <jack/jack.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <csignal>
#include <optional>
#include <thread>

#if defined(KORVEL_THREAD_SANITIZER)
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
#endif

namespace {

constexpr int kServerRate = 48000;
constexpr double kToneAmplitude = 0.5;  // fixtures::Sine's
// The longest the user-interface thread may go without turning its event loop while JACK goes
// away. ThreadSanitizer's own work takes a few hundred milliseconds now and then.
#if defined(KORVEL_THREAD_SANITIZER)
constexpr qint64 kLongestEventLoopGapMs = 500;
#else
constexpr qint64 kLongestEventLoopGapMs = 100;
#endif

// The test world's JACK server, which every JACK test here shares, where Korvel's client is
// "korvel" and the test's "recorder": tests run in parallel would take each other's ports, so
// each holds the world's lock while it runs. Without a server the test is skipped.
class JackTest : public ::testing::Test {
protected:
  JackTest() {
    const QString path = qEnvironmentVariable("KORVEL_TEST_ROOT", QDir::tempPath()) +
                         "/korvel-jack-" + qEnvironmentVariable("JACK_DEFAULT_SERVER") + ".lock";
    lockFd_ = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lockFd_ >= 0) {
      ::flock(lockFd_, LOCK_EX);
    }
  }
  ~JackTest() override {
    if (lockFd_ >= 0) {
      ::close(lockFd_);
    }
  }
  void SetUp() override {
    if (!JackOutput::ServerRuns()) {
      GTEST_SKIP() << "no JACK server runs (scripts/test-env.sh starts one when jackd2 is "
                      "installed)";
    }
  }

private:
  int lockFd_ = -1;
};

// Reads of JACK's port buffers. The server runs a client's period only after the periods of
// the clients that feed it, through semaphores in shared memory that ThreadSanitizer cannot
// see: what Korvel's port wrote would look raced with this read.
struct PortBufferReads {
#if defined(KORVEL_THREAD_SANITIZER)
  PortBufferReads() { AnnotateIgnoreReadsBegin(__FILE__, __LINE__); }
  ~PortBufferReads() { AnnotateIgnoreReadsEnd(__FILE__, __LINE__); }
#endif
};

// A JACK client of the test's own, "recorder", with input ports in_1 ... in_N that keep what
// reaches them, from Start on, for up to `seconds`.
class JackRecorder {
public:
  JackRecorder(int ports, int seconds) : kept_(ports) {
    client_ = jack_client_open("recorder", JackNoStartServer, nullptr);
    if (!client_) {
      return;
    }
    for (int port = 0; port < ports; ++port) {
      kept_[port].resize(static_cast<std::size_t>(seconds) * jack_get_sample_rate(client_));
      ports_.push_back(jack_port_register(client_, qPrintable(QString("in_%1").arg(port + 1)),
                                          JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    }
    jack_set_process_callback(
        client_,
        [](jack_nframes_t frames, void* self) {
          static_cast<JackRecorder*>(self)->Keep(frames);
          return 0;
        },
        this);
    jack_activate(client_);
  }
  ~JackRecorder() {
    if (client_) {
      jack_client_close(client_);
    }
  }

  bool Ok() const { return client_ != nullptr; }
  jack_client_t* Client() const { return client_; }
  bool Connect(const char* from, int port) {
    return jack_connect(client_, from, jack_port_name(ports_[port])) == 0;
  }
  void Start() { keeping_.store(true); }
  bool Full() const { return frames_.load() == kept_[0].size(); }
  std::vector<float> Kept(int port) const {
    return {kept_[port].begin(), kept_[port].begin() + static_cast<long>(frames_.load())};
  }

private:
  void Keep(jack_nframes_t frames) {
    if (!keeping_.load()) {
      return;
    }
    const std::size_t at = frames_.load(std::memory_order_relaxed);
    const std::size_t count = std::min<std::size_t>(frames, kept_[0].size() - at);
    [[maybe_unused]] const PortBufferReads reads;
    for (std::size_t port = 0; port < ports_.size(); ++port) {
      const auto* in = static_cast<const float*>(jack_port_get_buffer(ports_[port], frames));
      std::copy(in, in + count, kept_[port].begin() + static_cast<long>(at));
    }
    frames_.store(at + count, std::memory_order_release);
  }

  jack_client_t* client_ = nullptr;
  std::vector<jack_port_t*> ports_;
  std::vector<std::vector<float>> kept_;
  std::atomic<bool> keeping_{false};
  std::atomic<std::size_t> frames_{0};
};

bool ConnectedTo(jack_client_t* client, const char* port, const char* other) {
  jack_port_t* own = jack_port_by_name(client, port);
  return own && jack_port_connected_to(own, other);
}

// Where the sound breaks off: the largest step between two samples, over what a sine of
// `frequencyHz` at kToneAmplitude × `gain` can step. Above 1 the recording has a gap or a click.
double StepOverSine(const std::vector<float>& samples, double frequencyHz, double gain) {
  const double sineStep = 2 * M_PI * frequencyHz / kServerRate * kToneAmplitude * gain;
  return MaxStep(samples) / sineStep;
}

// The amplitude of the tone at `frequencyHz` in `samples`, a whole second.
double ToneAmplitude(const std::vector<float>& samples, double frequencyHz) {
  std::complex<double> sum;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    sum += static_cast<double>(samples[i]) *
           std::polar(1.0, -2 * M_PI * frequencyHz * i / kServerRate);
  }
  return 2 * std::abs(sum) / static_cast<double>(samples.size());
}

// An engine playing through Korvel's JACK client.
struct JackEngine {
  explicit JackEngine(CueLayout layout = CueLayout::None, JackConnections connections = {}) {
    EngineOptions options;
    options.device = kJackDevice;
    options.sampleRate = 44100;  // the server's rate wins
    options.cueLayout = layout;
    options.jackConnections = std::move(connections);
    engine = std::make_shared<AudioEngine>(options);
    QObject::connect(engine.get(), &AudioEngine::OutputNotice,
                     [this](const QString& text) { notices << text; });
  }
  bool Plays() {
    return WaitFor([&] { return engine->OutputDescription().startsWith("JACK"); }, 10000);
  }
  std::unique_ptr<EnginePlayer> Deck(double frequencyHz, int line, int seconds) {
    auto player = std::make_unique<EnginePlayer>(engine);
    PlayerEvents events(*player);
    engine->GetMixer().Lines().AssignChannel(player->Channel(), line);
    player->SetFileName(fixtures::Sine(frequencyHz, seconds));
    EXPECT_TRUE(WaitFor([&] { return events.opened > 0; }, 10000));
    EXPECT_TRUE(player->Run());
    return player;
  }

  std::shared_ptr<AudioEngine> engine;
  QStringList notices;
};

// Korvel mixes at the server's rate, connects its master to the first physical ports and plays
// there, through JACK's own period, a clean tone: no gap, no click.
TEST_F(JackTest, PlaysTheMasterOnItsOwnPortsAtTheServersRate) {
  JackEngine korvel;
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  EXPECT_EQ(korvel.engine->Options().sampleRate, JackOutput::ServerSampleRate());
  std::printf("output: %s\n", qPrintable(korvel.engine->OutputDescription()));
  EXPECT_TRUE(korvel.engine->OutputDescription().contains("ms to the speakers"));

  JackRecorder recorder(2, 2);
  ASSERT_TRUE(recorder.Ok());
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:master_l", "system:playback_1"));
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:master_r", "system:playback_2"));
  EXPECT_EQ(jack_port_by_name(recorder.Client(), "korvel:cue_l"), nullptr)
      << "no headphones, no cue ports";
  ASSERT_TRUE(recorder.Connect("korvel:master_l", 0));
  ASSERT_TRUE(recorder.Connect("korvel:master_r", 1));

  auto deck = korvel.Deck(1000, MixLines::DeckA, 6);
  ASSERT_TRUE(WaitFor([&] { return deck->Position() > 0.5; }, 5000)) << "the deck did not play";
  recorder.Start();
  ASSERT_TRUE(WaitFor([&] { return recorder.Full(); }, 5000));
  for (int port = 0; port < 2; ++port) {
    const std::vector<float> kept = recorder.Kept(port);
    EXPECT_NEAR(FrequencyHz(kept, kServerRate), 1000, 0.5) << "port " << port;
    EXPECT_NEAR(Rms(kept), kToneAmplitude / std::sqrt(2.0), 0.05) << "port " << port;
    std::printf("port %d: step %.2f of the sine's\n", port, StepOverSine(kept, 1000, 1));
  }
  // The level meter and the spectrum read the master where the mixer leaves it, as on any
  // output.
  std::vector<float> tapped(2 * 4096);
  ASSERT_EQ(korvel.engine->Tap().ReadLatest(tapped.data(), 4096), 4096);
  EXPECT_NEAR(FrequencyHz(LeftOf(tapped), kServerRate), 1000, 1);
  EXPECT_TRUE(korvel.notices.isEmpty()) << korvel.notices.join("; ").toStdString();
}

// A second of what Korvel's port `port` plays, as a client of its own hears it.
std::vector<float> RecordSecond(const char* port) {
  JackRecorder recorder(1, 1);
  EXPECT_TRUE(recorder.Ok() && recorder.Connect(port, 0)) << port;
  recorder.Start();
  EXPECT_TRUE(WaitFor([&] { return recorder.Full(); }, 5000));
  return recorder.Kept(0);
}

// With nothing to play the client stays in the graph and plays silence without asking the
// mixer (so no watchdog takes it for stalled); the next command has the mixer's sound on the
// ports again.
TEST_F(JackTest, RestsWhileQuietAndPlaysAgainAtTheNextCommand) {
  JackEngine korvel;
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  auto deck = korvel.Deck(1000, MixLines::DeckA, 10);
  ASSERT_TRUE(WaitFor([&] { return deck->Position() > 0.3; }, 5000)) << "the deck did not play";
  ASSERT_TRUE(deck->Pause());
  ASSERT_TRUE(WaitFor([&] { return korvel.engine->DeviceResting(); }, 5000));
  EXPECT_EQ(Rms(RecordSecond("korvel:master_l")), 0) << "the rest plays silence";

  const double restedAt = deck->Position();
  ASSERT_TRUE(deck->Run());
  ASSERT_TRUE(WaitFor([&] { return deck->Position() > restedAt + 0.3; }, 2000))
      << "no sound after the rest";
  EXPECT_FALSE(korvel.engine->DeviceResting());
  EXPECT_NEAR(FrequencyHz(RecordSecond("korvel:master_l"), kServerRate), 1000, 0.5);
  EXPECT_TRUE(korvel.notices.isEmpty()) << korvel.notices.join("; ").toStdString();
}

// The ports named in the settings are connected in place of the physical ones.
TEST(JackOutput, PortNamesAreSeparatedByCommas) {
  const JackConnections named = JackConnectionsNamed(" a:out_1 ,b:in 2,, ", "");
  EXPECT_EQ(named.master, QStringList({"a:out_1", "b:in 2"}));
  EXPECT_TRUE(named.cue.isEmpty());
}

TEST_F(JackTest, ConnectsTheMasterToTheNamedPorts) {
  JackRecorder recorder(2, 1);
  ASSERT_TRUE(recorder.Ok());
  JackEngine korvel(CueLayout::None, JackConnectionsNamed("recorder:in_2,recorder:in_1", ""));
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:master_l", "recorder:in_2"));
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:master_r", "recorder:in_1"));
  EXPECT_FALSE(ConnectedTo(recorder.Client(), "korvel:master_l", "system:playback_1"));
}

// Whichever headphone layout was chosen, the headphones play on ports of their own, connected to
// the next two physical ports: a deck heard in the headphones only is on cue_l/cue_r and off
// the master, which carries the other deck alone.
class JackHeadphones : public JackTest, public ::testing::WithParamInterface<CueLayout> {};

TEST_P(JackHeadphones, PlayOnTheCuePorts) {
  JackEngine korvel(GetParam());
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  JackRecorder recorder(4, 1);
  ASSERT_TRUE(recorder.Ok());
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:cue_l", "system:playback_3"));
  EXPECT_TRUE(ConnectedTo(recorder.Client(), "korvel:cue_r", "system:playback_4"));
  const char* korvelPorts[] = {"korvel:master_l", "korvel:master_r", "korvel:cue_l",
                               "korvel:cue_r"};
  for (int port = 0; port < 4; ++port) {
    ASSERT_TRUE(recorder.Connect(korvelPorts[port], port)) << korvelPorts[port];
  }

  korvel.engine->GetMixer().Cue().SetHeadphonesOnly(MixLines::DeckB, true);
  korvel.engine->GetMixer().Cue().SetCue(MixLines::DeckB, true);
  auto deckA = korvel.Deck(440, MixLines::DeckA, 6);
  auto deckB = korvel.Deck(1000, MixLines::DeckB, 6);
  ASSERT_TRUE(WaitFor([&] { return deckB->Position() > 0.5; }, 5000)) << "the decks did not play";
  recorder.Start();
  ASSERT_TRUE(WaitFor([&] { return recorder.Full(); }, 5000));
  for (int port = 0; port < 4; ++port) {
    const double ownHz = port < 2 ? 440 : 1000;
    const double otherHz = port < 2 ? 1000 : 440;
    const std::vector<float> kept = recorder.Kept(port);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kServerRate));
    EXPECT_NEAR(FrequencyHz(kept, kServerRate), ownHz, 1) << korvelPorts[port];
    EXPECT_GT(ToneAmplitude(kept, ownHz), 0.2) << korvelPorts[port];
    EXPECT_LT(ToneAmplitude(kept, otherHz), 0.01) << korvelPorts[port] << " carries the other deck";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, JackHeadphones,
                         ::testing::Values(CueLayout::Split, CueLayout::Channels34),
                         [](const ::testing::TestParamInfo<CueLayout>& info) {
                           return std::string(info.param == CueLayout::Split ? "Split"
                                                                             : "Channels34");
                         });

// A server at another rate than the engine's: refused with why, never played at the wrong
// pitch.
TEST_F(JackTest, AServerAtAnotherRateIsRefused) {
  auto mixer = std::make_shared<Mixer>(44100);
  JackOutput output(mixer, 1, CueLayout::None, {});
  ASSERT_TRUE(WaitFor([&] { return output.CurrentStatus() != DeviceOutput::Status::Opening; }));
  EXPECT_EQ(output.CurrentStatus(), DeviceOutput::Status::Failed);
  EXPECT_TRUE(output.Description().contains("44100 Hz")) << output.Description().toStdString();
}

// The "Audio" page offers JACK while a server runs.
TEST_F(JackTest, TheDeviceListOffersJackWhileAServerRuns) {
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  AudioEngine engine(options);
  std::optional<QStringList> found;
  engine.FindDevices([&](const QStringList& names) { found = names; });
  ASSERT_TRUE(WaitFor([&] { return found.has_value(); }, 20000));
  EXPECT_EQ(found->value(0), kJackDevice);
  EXPECT_EQ(found->count(kJackDevice), 1);
}

// A JACK server of the test's own, which it may stop; the test world's server is left alone.
// The server ends with its last client, the test's own "keeper", so it never outlives the test
// however the test ends. Started with posix_spawn rather than a fork, which ThreadSanitizer
// cannot follow in a process that runs JACK's threads. JACK keeps a machine-wide table of a few
// servers, where one killed keeps its place until a server of the same name starts: the name is
// always the same, so a killed one's place is taken back the next time.
class PrivateJackServer {
public:
  explicit PrivateJackServer(const char* name)
      : formerServer_(qgetenv("JACK_DEFAULT_SERVER")), name_(name) {
    const char* arguments[] = {
        "jackd", "-n", name_.constData(), "--port-max", "32",  "--temporary", "--no-realtime", "-d",
        "dummy", "-r", "48000",           "-p",         "256", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "jackd", &quiet, nullptr, const_cast<char**>(arguments), environ) !=
        0) {
      pid_ = 0;
    }
    posix_spawn_file_actions_destroy(&quiet);
    WaitFor(
        [&] {
          keeper_ = jack_client_open("keeper", JackOptions(JackNoStartServer | JackServerName),
                                     nullptr, name_.constData());
          return keeper_ != nullptr;
        },
        5000);
    qputenv("JACK_DEFAULT_SERVER", name_);
  }
  ~PrivateJackServer() {
    if (keeper_) {
      jack_client_close(keeper_);
    }
    Stop(SIGKILL);
    qputenv("JACK_DEFAULT_SERVER", formerServer_);
  }
  // Not when too many JACK servers run on the machine, or one of the same name.
  bool Runs() const { return keeper_ != nullptr; }
  void Stop(int signal) {
    if (pid_ > 0) {
      ::kill(pid_, signal);
      ::waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }

private:
  const QByteArray formerServer_;
  const QByteArray name_;
  pid_t pid_ = 0;
  jack_client_t* keeper_ = nullptr;
};

// The server stopping, or dying, takes Korvel's client with it: the engine notices at its next
// tick, plays on through the desktop's sound server (or silently) and says so, and the
// user-interface thread is never held up meanwhile.
class JackServerGone : public JackTest, public ::testing::WithParamInterface<int> {};

TEST_P(JackServerGone, FallsBackWithoutAFreeze) {
  PrivateJackServer server(GetParam() == SIGKILL ? "korvel-private-killed"
                                                 : "korvel-private-stopped");
  if (!server.Runs()) {
    GTEST_SKIP() << "no JACK server of the test's own could start (the machine runs as many as "
                    "JACK allows)";
  }
  JackEngine korvel;
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  auto deck = korvel.Deck(1000, MixLines::DeckA, 60);
  ASSERT_TRUE(WaitFor([&] { return deck->Position() > 0.5; }, 5000)) << "the deck did not play";

  server.Stop(GetParam());
  QElapsedTimer sinceStop;
  sinceStop.start();
  QElapsedTimer turn;
  turn.start();
  qint64 longestGapMs = 0;
  const auto watchingTheLoop = [&](const std::function<bool()>& condition) {
    return [&, condition] {
      longestGapMs = std::max(longestGapMs, turn.restart());
      return condition();
    };
  };
  ASSERT_TRUE(WaitFor(watchingTheLoop([&] { return !korvel.notices.isEmpty(); }), 10000))
      << "the server's end went unnoticed";
  std::printf("notice after %lld ms: %s\n", static_cast<long long>(sinceStop.elapsed()),
              qPrintable(korvel.notices[0]));
  EXPECT_TRUE(korvel.notices[0].contains("JACK")) << korvel.notices[0].toStdString();
  EXPECT_FALSE(korvel.engine->OutputDescription().startsWith("JACK"));

  const double noticedAt = deck->Position();
  WaitFor(watchingTheLoop([] { return false; }), 1500);
  EXPECT_EQ(deck->State(), ServerPlayer::Running);
  EXPECT_GT(deck->Position(), noticedAt + 1.0) << "time stood still after the server's end";
  EXPECT_LE(longestGapMs, kLongestEventLoopGapMs) << "the user-interface thread was held up";
  EXPECT_EQ(korvel.notices.size(), 1);
  EXPECT_TRUE(korvel.engine->Options().device.isEmpty())
      << "the engine should play on the desktop's choice until JACK is chosen again";
}

// A client that takes longer than a period over each one makes every period late: the sound
// breaks up beyond use, and Korvel leaves JACK for the desktop's sound server and says why.
TEST_F(JackTest, AStormOfLatePeriodsFallsBack) {
  JackEngine korvel;
  ASSERT_TRUE(korvel.Plays()) << korvel.engine->OutputDescription().toStdString();
  auto deck = korvel.Deck(1000, MixLines::DeckA, 60);
  ASSERT_TRUE(WaitFor([&] { return deck->Position() > 0.3; }, 5000)) << "the deck did not play";

  jack_client_t* sluggish = jack_client_open("sluggish", JackNoStartServer, nullptr);
  ASSERT_NE(sluggish, nullptr);
  jack_set_process_callback(
      sluggish,
      [](jack_nframes_t, void*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(12));
        return 0;
      },
      nullptr);
  jack_activate(sluggish);
  const bool noticed = WaitFor([&] { return !korvel.notices.isEmpty(); }, 10000);
  jack_client_close(sluggish);
  ASSERT_TRUE(noticed) << "the late periods went unnoticed";
  std::printf("%s\n", qPrintable(korvel.notices[0]));
  EXPECT_TRUE(korvel.notices[0].contains("late periods")) << korvel.notices[0].toStdString();
  EXPECT_FALSE(korvel.engine->OutputDescription().startsWith("JACK"));
  EXPECT_EQ(deck->State(), ServerPlayer::Running);
}

INSTANTIATE_TEST_SUITE_P(Signals, JackServerGone, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Stopped" : "Killed");
                         });

}  // namespace
