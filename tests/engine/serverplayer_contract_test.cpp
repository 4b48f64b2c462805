// What the decks rely on from a ServerPlayer, run against the engine player and the fake the
// deck tests use: what a deck test proves with the fake then holds with real sound.
//
// Each player comes with a harness that answers what the player cannot do by itself. The
// engine opens, ticks and plays files on its own (here on the null output, the engine's own
// when there is no sound device); for the fake, the harness scripts the event the engine would
// raise at that point.

#include "audiofixtures.h"

#include "engine/audioengine.h"
#include "engine/decode/openerror.h"
#include "engine/engineplayer.h"
#include "support/fakeserverplayer.h"
#include "support/waitfor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kSeconds = 3.0;  // the length of the harnesses' media file
constexpr int kEventWaitMs = 20000;

static_assert(FakeServerPlayer::kMinSpeed == EnginePlayer::kMinSpeed &&
                  FakeServerPlayer::kMaxSpeed == EnginePlayer::kMaxSpeed,
              "the fake holds speeds at the engine's limits");
static_assert(FakeServerPlayer::kMaxLevelingDb == EnginePlayer::kMaxLevelingDb,
              "the fake holds levelling gains at the engine's limit");

// Records a player's events, and every one that came on another thread than the user
// interface's. Direct connections: the slot runs on the thread that emits, where a queued
// connection would carry it over to the user-interface thread and hide the mistake.
class Events {
public:
  explicit Events(ServerPlayer& player) {
    QObject::connect(
        &player, &ServerPlayer::OpenComplete, &context_,
        [this] {
          Seen();
          ++opened;
        },
        Qt::DirectConnection);
    QObject::connect(
        &player, &ServerPlayer::Error, &context_,
        [this](int code, const QString& text) {
          Seen();
          errors.emplace_back(code, text);
        },
        Qt::DirectConnection);
    QObject::connect(
        &player, &ServerPlayer::Timer, &context_,
        [this](double at) {
          Seen();
          timers.push_back(at);
        },
        Qt::DirectConnection);
  }

  int opened = 0;
  std::vector<std::pair<int, QString>> errors;
  std::vector<double> timers;
  std::atomic<int> offUiThread{0};

private:
  void Seen() {
    if (QThread::currentThread() != qApp->thread()) {
      ++offUiThread;
    }
  }
  QObject context_;
};

// Engine players on the null output.
class EngineHarness {
public:
  static constexpr const char* kName = "Engine";

  EngineHarness() {
    EngineOptions options;
    options.output = EngineOptions::Output::Null;
    engine_ = std::make_shared<AudioEngine>(options);
  }

  std::unique_ptr<ServerPlayer> Make() { return std::make_unique<EnginePlayer>(engine_); }
  QString MediaFile() const { return fixtures::Sine(440, kSeconds); }
  // A file that is not there, and one that is not media.
  std::vector<QString> BadFiles() const {
    return {fixtures::Folder() + "/not here.wav",
            fixtures::Write("undecodable.wav", QByteArray(5000, '\x5a'))};
  }
  // The engine answers a file name, ticks and plays by itself.
  void AnswerOpen(ServerPlayer&) {}
  void Tick(ServerPlayer&) {}
  // Until the running file has reached its end: it stopped, or came round to its start again.
  void PlayOut(ServerPlayer& player) {
    const double from = player.Position();
    bool cameRound = false;
    QObject context;
    QObject::connect(&player, &ServerPlayer::Timer, &context,
                     [&](double at) { cameRound = cameRound || at < from; });
    EXPECT_TRUE(WaitFor([&] { return player.State() != ServerPlayer::Running || cameRound; },
                        kEventWaitMs));
  }

private:
  std::shared_ptr<AudioEngine> engine_;
};

// The fake, scripted to answer as the engine does.
class FakeHarness {
public:
  static constexpr const char* kName = "Fake";

  std::unique_ptr<ServerPlayer> Make() { return std::make_unique<FakeServerPlayer>(); }
  QString MediaFile() const { return "/music/song.wav"; }
  // Every bad file is the same script to a fake: the engine's error for a missing file.
  std::vector<QString> BadFiles() const { return {"/music/not here.wav"}; }
  void AnswerOpen(ServerPlayer& player) {
    FakeServerPlayer& fake = Fake(player);
    if (fake.FileName() == MediaFile()) {
      fake.CompleteOpen(kSeconds);
    } else {
      const OpenError error = MakeOpenError(OpenErrorCode::FileNotFound, fake.FileName());
      fake.RaiseError(error.Number(), error.description);
    }
  }
  void Tick(ServerPlayer& player) { Fake(player).RaiseTimer(player.Position()); }
  void PlayOut(ServerPlayer& player) { Fake(player).FinishPlaying(); }

private:
  static FakeServerPlayer& Fake(ServerPlayer& player) {
    return static_cast<FakeServerPlayer&>(player);
  }
};

template <typename Harness>
class ServerPlayerContract : public ::testing::Test {
protected:
  // Gives `path` to the player and waits for the answer; `meanwhile` runs before it comes.
  void Load(ServerPlayer& player, Events& events, const QString& path,
            const std::function<void()>& meanwhile = {}) {
    const int answersBefore = events.opened + static_cast<int>(events.errors.size());
    ASSERT_TRUE(player.SetFileName(path));
    if (meanwhile) {
      meanwhile();
    }
    harness.AnswerOpen(player);
    ASSERT_TRUE(WaitFor(
        [&] { return events.opened + static_cast<int>(events.errors.size()) > answersBefore; },
        kEventWaitMs))
        << path.toStdString();
  }

  // A player with the media file open.
  std::unique_ptr<ServerPlayer> OpenPlayer(
      const std::function<void(ServerPlayer&)>& meanwhile = {}) {
    auto player = harness.Make();
    Events events(*player);
    Load(*player, events, harness.MediaFile(), [&] {
      if (meanwhile) {
        meanwhile(*player);
      }
    });
    EXPECT_EQ(events.opened, 1);
    EXPECT_TRUE(events.errors.empty());
    return player;
  }

  Harness harness;
};

class PlayerNames {
public:
  template <typename Harness>
  static std::string GetName(int) {
    return Harness::kName;
  }
};

using Players = ::testing::Types<EngineHarness, FakeHarness>;
TYPED_TEST_SUITE(ServerPlayerContract, Players, PlayerNames);

TYPED_TEST(ServerPlayerContract, OpenCompleteComesAfterSetFileNameThenTheDurationIsTheFiles) {
  auto player = this->harness.Make();
  Events events(*player);
  const QString file = this->harness.MediaFile();
  ASSERT_TRUE(player->SetFileName(file));
  // Opening: the file name is there at once, the file is not.
  EXPECT_EQ(player->FileName(), file);
  EXPECT_EQ(events.opened, 0);
  EXPECT_DOUBLE_EQ(player->Duration(), 0);

  this->harness.AnswerOpen(*player);
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }, kEventWaitMs));
  EXPECT_EQ(events.opened, 1);
  EXPECT_TRUE(events.errors.empty());
  EXPECT_EQ(events.offUiThread.load(), 0);
  EXPECT_DOUBLE_EQ(player->Duration(), kSeconds);
  EXPECT_DOUBLE_EQ(player->Position(), 0);
  EXPECT_EQ(player->State(), ServerPlayer::Stopped);
}

// Without an open file, transport and position are refused; what is set on the player's sound
// (volume, mute, speed, levelling, preset option) is taken and kept for the file to come.
TYPED_TEST(ServerPlayerContract, WithoutAnOpenFileOnlyTheSoundSettingsAreTaken) {
  const struct {
    const char* situation;
    std::function<std::unique_ptr<ServerPlayer>()> make;
  } situations[] = {
      {"new player", [&] { return this->harness.Make(); }},
      {"opening",
       [&] {
         auto player = this->harness.Make();
         EXPECT_TRUE(player->SetFileName(this->harness.MediaFile()));
         return player;
       }},
      {"a new file replacing a running one",
       [&] {
         auto player = this->OpenPlayer();
         EXPECT_TRUE(player->SetPosition(1));
         EXPECT_TRUE(player->Run());
         EXPECT_TRUE(player->SetFileName(this->harness.MediaFile()));
         return player;
       }},
      {"after a failed open",
       [&] {
         auto player = this->harness.Make();
         Events events(*player);
         this->Load(*player, events, this->harness.BadFiles().front());
         EXPECT_EQ(events.errors.size(), 1u);
         return player;
       }},
  };
  for (const auto& s : situations) {
    SCOPED_TRACE(s.situation);
    auto player = s.make();
    EXPECT_NE(player->State(), ServerPlayer::Running);
    EXPECT_DOUBLE_EQ(player->Position(), 0);
    EXPECT_DOUBLE_EQ(player->Duration(), 0);
    EXPECT_FALSE(player->Run());
    EXPECT_FALSE(player->Pause());
    EXPECT_FALSE(player->Stop());
    EXPECT_FALSE(player->SetPosition(1));
    EXPECT_NE(player->State(), ServerPlayer::Running);
    EXPECT_DOUBLE_EQ(player->Position(), 0);
    EXPECT_EQ(player->HoldFlag(), 0);

    EXPECT_TRUE(player->SetVolume(-1500));
    EXPECT_TRUE(player->SetMute(true));
    EXPECT_TRUE(player->SetRate(1.08));
    EXPECT_TRUE(player->SetKeyLock(true));
    EXPECT_TRUE(player->SetLeveling(-4.5));
    EXPECT_TRUE(player->SetPresetOption(false));
    EXPECT_EQ(player->Volume(), -1500);
    EXPECT_TRUE(player->Mute());
    EXPECT_TRUE(player->KeyLock());
    EXPECT_DOUBLE_EQ(player->Leveling(), -4.5);
  }
}

TYPED_TEST(ServerPlayerContract, SoundSettingsGivenWhileOpeningStayWithTheOpenFile) {
  auto player = this->OpenPlayer([](ServerPlayer& opening) {
    EXPECT_TRUE(opening.SetVolume(-2400));
    EXPECT_TRUE(opening.SetMute(true));
  });
  EXPECT_EQ(player->Volume(), -2400);
  EXPECT_TRUE(player->Mute());
}

TYPED_TEST(ServerPlayerContract, PositionReadsBackAtOnceHeldInsideTheFile) {
  auto player = this->OpenPlayer();
  const struct {
    double set;
    double readBack;
  } cases[] = {{1.5, 1.5}, {-5, 0}, {kSeconds + 100, kSeconds}, {kSeconds, kSeconds}, {0, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(player->SetPosition(c.set)) << c.set;
    EXPECT_DOUBLE_EQ(player->Position(), c.readBack) << c.set;
  }
  ASSERT_TRUE(player->SetPosition(1));
  for (const double notANumber : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(player->SetPosition(notANumber)) << notANumber;
    EXPECT_DOUBLE_EQ(player->Position(), 1) << notANumber;
  }
}

TYPED_TEST(ServerPlayerContract, StateIsRunningOnlyBetweenRunAndPauseOrStop) {
  auto player = this->OpenPlayer();
  const struct {
    const char* step;
    bool (ServerPlayer::*operation)();
    int state;
  } steps[] = {
      {"Run", &ServerPlayer::Run, ServerPlayer::Running},
      {"Run again", &ServerPlayer::Run, ServerPlayer::Running},
      {"Pause", &ServerPlayer::Pause, ServerPlayer::Paused},
      {"Run after Pause", &ServerPlayer::Run, ServerPlayer::Running},
      {"Stop", &ServerPlayer::Stop, ServerPlayer::Stopped},
      {"Pause after Stop", &ServerPlayer::Pause, ServerPlayer::Paused},
      {"Stop after Pause", &ServerPlayer::Stop, ServerPlayer::Stopped},
  };
  for (const auto& s : steps) {
    EXPECT_TRUE((player.get()->*s.operation)()) << s.step;
    EXPECT_EQ(player->State(), s.state) << s.step;
  }
}

// Volume and mute read back as set, each untouched by the other; HoldFlag is set while the
// player runs audibly, so a song on air is not replaced.
TYPED_TEST(ServerPlayerContract, VolumeAndMuteReadBackIndependentlyAndHoldFlagFollows) {
  auto player = this->OpenPlayer();
  EXPECT_EQ(player->Volume(), ServerPlayer::kFullVolume);
  EXPECT_FALSE(player->Mute());
  EXPECT_EQ(player->HoldFlag(), 0);
  ASSERT_TRUE(player->Run());
  ServerPlayer& p = *player;
  const struct {
    const char* step;
    std::function<bool()> set;
    int volume;
    bool mute;
    bool held;
  } steps[] = {
      {"volume -12 dB", [&] { return p.SetVolume(-1200); }, -1200, false, true},
      {"mute", [&] { return p.SetMute(true); }, -1200, true, false},
      {"volume -40 dB while muted", [&] { return p.SetVolume(-4000); }, -4000, true, false},
      {"unmute", [&] { return p.SetMute(false); }, -4000, false, true},
      {"the slider's bottom", [&] { return p.SetVolume(ServerPlayer::kSilentVolume); },
       ServerPlayer::kSilentVolume, false, false},
      {"just above it", [&] { return p.SetVolume(ServerPlayer::kSilentVolume + 50); },
       ServerPlayer::kSilentVolume + 50, false, true},
      // Past the slider's ends a volume is kept as given; only the sound is limited.
      {"below the bottom", [&] { return p.SetVolume(-9000); }, -9000, false, false},
      {"above full", [&] { return p.SetVolume(500); }, 500, false, true},
  };
  for (const auto& s : steps) {
    ASSERT_TRUE(s.set()) << s.step;
    EXPECT_EQ(p.Volume(), s.volume) << s.step;
    EXPECT_EQ(p.Mute(), s.mute) << s.step;
    EXPECT_EQ(p.HoldFlag() != 0, s.held) << s.step;
  }
  ASSERT_TRUE(player->Pause());
  EXPECT_EQ(player->HoldFlag(), 0);
}

TYPED_TEST(ServerPlayerContract, SpeedMustBeAboveZero) {
  auto player = this->OpenPlayer();
  for (const double speed : {0.84, 1.0, 1.16, 0.1, 10.0}) {
    EXPECT_TRUE(player->SetRate(speed)) << speed;  // beyond the limits: held at them
  }
  for (const double speed : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(player->SetRate(speed)) << speed;
  }
}

TYPED_TEST(ServerPlayerContract, LevelingMustBeFiniteAndIsHeldAtTheLimit) {
  auto player = this->OpenPlayer();
  const struct {
    double given;
    double kept;
  } cases[] = {{6.5, 6.5}, {-12, -12}, {100, 24}, {-100, -24}};
  for (const auto& c : cases) {
    EXPECT_TRUE(player->SetLeveling(c.given)) << c.given;
    EXPECT_DOUBLE_EQ(player->Leveling(), c.kept) << c.given;
  }
  for (const double gain : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(player->SetLeveling(gain)) << gain;
    EXPECT_DOUBLE_EQ(player->Leveling(), -24) << gain;
  }
}

TYPED_TEST(ServerPlayerContract, CloseTwiceIsHarmlessAndAfterItEverythingFails) {
  auto player = this->OpenPlayer();
  ASSERT_TRUE(player->SetVolume(-700));
  ASSERT_TRUE(player->SetPosition(1));
  ASSERT_TRUE(player->Run());
  player->Close();
  player->Close();
  EXPECT_EQ(player->State(), ServerPlayer::Stopped);
  EXPECT_DOUBLE_EQ(player->Position(), 0);
  EXPECT_DOUBLE_EQ(player->Duration(), 0);
  EXPECT_EQ(player->HoldFlag(), 0);
  EXPECT_FALSE(player->SetFileName(this->harness.MediaFile()));
  EXPECT_FALSE(player->SetPresetOption(true));
  EXPECT_FALSE(player->Run());
  EXPECT_FALSE(player->Pause());
  EXPECT_FALSE(player->Stop());
  EXPECT_FALSE(player->SetPosition(0));
  EXPECT_FALSE(player->SetRate(1));
  EXPECT_FALSE(player->SetKeyLock(true));
  EXPECT_FALSE(player->SetVolume(0));
  EXPECT_FALSE(player->SetMute(true));
  EXPECT_EQ(player->Volume(), -700);  // the last value set
  EXPECT_FALSE(player->Mute());
}

TYPED_TEST(ServerPlayerContract, TimerReportsThePositionOnTheUserInterfaceThread) {
  auto player = this->OpenPlayer();
  Events events(*player);
  ASSERT_TRUE(player->SetPosition(1.25));
  this->harness.Tick(*player);
  ASSERT_TRUE(WaitFor([&] { return !events.timers.empty(); }, kEventWaitMs));
  EXPECT_DOUBLE_EQ(events.timers.back(), 1.25);
  EXPECT_EQ(events.offUiThread.load(), 0);
}

// Error answers a file name in place of OpenComplete; the player is then without a file (see
// WithoutAnOpenFileOnlyTheSoundSettingsAreTaken) and opens the next file as usual.
TYPED_TEST(ServerPlayerContract, AFileThatCannotBeOpenedGivesAnErrorOnTheUserInterfaceThread) {
  auto player = this->harness.Make();
  Events events(*player);
  for (const QString& bad : this->harness.BadFiles()) {
    SCOPED_TRACE(bad.toStdString());
    events.errors.clear();
    this->Load(*player, events, bad);
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_NE(events.errors[0].first, 0);
    EXPECT_FALSE(events.errors[0].second.isEmpty());
    EXPECT_EQ(player->FileName(), bad);
  }
  EXPECT_EQ(events.opened, 0);
  this->Load(*player, events, this->harness.MediaFile());
  EXPECT_EQ(events.opened, 1);
  EXPECT_DOUBLE_EQ(player->Duration(), kSeconds);
  EXPECT_EQ(events.offUiThread.load(), 0);
}

// At its end a file stops there, and Run plays it again from its start; the preset option
// makes it go round instead. A new file name clears the preset option.
TYPED_TEST(ServerPlayerContract, AtItsEndAFileStopsOrGoesRoundWithThePresetOption) {
  const struct {
    const char* when;
    bool loopBeforeFileName;
    bool loopAfterFileName;
    bool goesRound;
  } cases[] = {
      {"no preset option", false, false, false},
      {"preset option given after the file name", false, true, true},
      {"preset option given before the file name", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    auto player = this->harness.Make();
    Events events(*player);
    if (c.loopBeforeFileName) {
      ASSERT_TRUE(player->SetPresetOption(true));
    }
    this->Load(*player, events, this->harness.MediaFile(), [&] {
      if (c.loopAfterFileName) {
        EXPECT_TRUE(player->SetPresetOption(true));
      }
    });
    ASSERT_EQ(events.opened, 1);
    ASSERT_TRUE(player->SetPosition(kSeconds - 0.2));
    ASSERT_TRUE(player->Run());
    this->harness.PlayOut(*player);
    if (c.goesRound) {
      EXPECT_EQ(player->State(), ServerPlayer::Running);
      ASSERT_TRUE(player->Stop());
      continue;
    }
    EXPECT_EQ(player->State(), ServerPlayer::Stopped);
    EXPECT_DOUBLE_EQ(player->Position(), kSeconds);
    ASSERT_TRUE(WaitFor([&] { return !events.timers.empty() && events.timers.back() == kSeconds; },
                        kEventWaitMs));
    ASSERT_TRUE(player->Run());
    EXPECT_LT(player->Position(), kSeconds / 2);  // from the start again
    EXPECT_EQ(events.offUiThread.load(), 0);
  }
}

// The fake alone: what the engine could not do fails the test that scripts it.
TEST(FakeServerPlayerTest, ScriptingAnEventTheEngineCouldNotRaiseFails) {
  const struct {
    const char* script;
    std::function<void(FakeServerPlayer&)> prepare;
    std::function<void(FakeServerPlayer&)> raise;
  } cases[] = {
      {"OpenComplete without a file name", [](FakeServerPlayer&) {},
       [](FakeServerPlayer& p) { p.CompleteOpen(10); }},
      {"OpenComplete twice",
       [](FakeServerPlayer& p) {
         p.SetFileName("a.mp3");
         p.CompleteOpen(10);
       },
       [](FakeServerPlayer& p) { p.CompleteOpen(10); }},
      {"Error after OpenComplete",
       [](FakeServerPlayer& p) {
         p.SetFileName("a.mp3");
         p.CompleteOpen(10);
       },
       [](FakeServerPlayer& p) { p.RaiseError(2, "late"); }},
      {"OpenComplete after Close",
       [](FakeServerPlayer& p) {
         p.SetFileName("a.mp3");
         p.Close();
       },
       [](FakeServerPlayer& p) { p.CompleteOpen(10); }},
      {"Timer while opening", [](FakeServerPlayer& p) { p.SetFileName("a.mp3"); },
       [](FakeServerPlayer& p) { p.RaiseTimer(0); }},
      {"Timer past the end",
       [](FakeServerPlayer& p) {
         p.SetFileName("a.mp3");
         p.CompleteOpen(10);
       },
       [](FakeServerPlayer& p) { p.RaiseTimer(11); }},
      {"the end of a file that is not running",
       [](FakeServerPlayer& p) {
         p.SetFileName("a.mp3");
         p.CompleteOpen(10);
       },
       [](FakeServerPlayer& p) { p.FinishPlaying(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    FakeServerPlayer player;
    c.prepare(player);
    Events events(player);
    EXPECT_NONFATAL_FAILURE(c.raise(player), "FakeServerPlayer");
    EXPECT_EQ(events.opened + events.errors.size() + events.timers.size(), 0u);
  }
}

TEST(FakeServerPlayerTest, SpeedsAreHeldAtTheEnginesLimits) {
  FakeServerPlayer player;
  const struct {
    double set;
    double held;
  } cases[] = {{1.16, 1.16}, {0.1, FakeServerPlayer::kMinSpeed}, {9, FakeServerPlayer::kMaxSpeed}};
  for (const auto& c : cases) {
    ASSERT_TRUE(player.SetRate(c.set));
    EXPECT_DOUBLE_EQ(player.Rate(), c.held) << c.set;
  }
}

}  // namespace
