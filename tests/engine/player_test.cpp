// The player's contract as the decks use it: states, positions, events, HoldFlag, PresetOption.

#include "audiofixtures.h"
#include "enginetesting.h"

#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

class PlayerTest : public ::testing::Test {
protected:
  // Each test gets its own offline engine, so players and channels never carry over between tests.
  OfflineEngine offline;
};

TEST_F(PlayerTest, TransportStates) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  EXPECT_EQ(player->State(), ServerPlayer::Stopped);
  EXPECT_DOUBLE_EQ(player->Duration(), 6.0);
  ASSERT_TRUE(player->Run());
  EXPECT_EQ(player->State(), ServerPlayer::Running);
  // At 48000 frames a second, 4800 running frames move the position by 0.1 s; the 4800 rendered
  // after Pause must move it by nothing.
  offline.Render(4800);
  ASSERT_TRUE(player->Pause());
  EXPECT_EQ(player->State(), ServerPlayer::Paused);
  offline.Render(4800);
  const double paused = player->Position();
  EXPECT_NEAR(paused, 0.1, 0.01);
  offline.Render(4800);
  EXPECT_DOUBLE_EQ(player->Position(), paused);  // a paused player holds its place
  ASSERT_TRUE(player->Stop());
  EXPECT_EQ(player->State(), ServerPlayer::Stopped);
}

TEST_F(PlayerTest, PositionReadsBackAndIsHeldInsideTheFile) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  const struct {
    double set;
    double readBack;
  } cases[] = {{2.5, 2.5}, {-3, 0}, {99, 6}, {0, 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(player->SetPosition(c.set));
    EXPECT_DOUBLE_EQ(player->Position(), c.readBack) << c.set;
    offline.Render(256);
    EXPECT_NEAR(player->Position(), c.readBack, 1e-6) << c.set;
  }
  // NaN is refused and not clamped.
  EXPECT_FALSE(player->SetPosition(std::nan("")));
}

TEST_F(PlayerTest, RatePassesTimeFaster) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  ASSERT_TRUE(player->SetRate(1.16));
  ASSERT_TRUE(player->Run());
  // One second of output at rate 1.16 passes 1.16 s of the file.
  offline.Render(48000);
  EXPECT_NEAR(player->Position(), 1.16, 0.01);
  EXPECT_FALSE(player->SetRate(0));
  EXPECT_FALSE(player->SetRate(-1));
}

TEST_F(PlayerTest, EndOfFileStopsThereAndTimerGoesOn) {
  auto player = offline.Open(fixtures::Sine(1000, 0.5));
  PlayerEvents events(*player);
  ASSERT_TRUE(player->Run());
  // A whole second of output runs the 0.5 s file out, so the player stops on its own with the
  // position held at the duration.
  offline.Render(48000);
  ASSERT_TRUE(WaitFor([&] { return player->State() == ServerPlayer::Stopped; }));
  EXPECT_DOUBLE_EQ(player->Position(), player->Duration());
  const std::size_t before = events.timers.size();
  // Timer events keep coming after the stop, and the last one reports the end, 0.5.
  ASSERT_TRUE(WaitFor([&] { return events.timers.size() > before + 2; }));
  EXPECT_DOUBLE_EQ(events.timers.back(), 0.5);
  // Run again plays from the start.
  ASSERT_TRUE(player->Run());
  offline.Render(4800);
  EXPECT_NEAR(player->Position(), 0.1, 0.01);
}

TEST_F(PlayerTest, TimerComesAbout25TimesASecondWhilePaused) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  player->Run();
  player->Pause();
  PlayerEvents events(*player);
  QElapsedTimer clock;
  clock.start();
  WaitFor([] { return false; }, 1000);
  // Timer events counted over about one second of wall time; the check allows 15 to 30 of them a
  // second.
  const double perSecond = events.timers.size() * 1000.0 / clock.elapsed();
  EXPECT_GT(perSecond, 15);
  EXPECT_LT(perSecond, 30);
}

TEST_F(PlayerTest, HoldFlagWhileRunningAudibly) {
  auto player = offline.Open(fixtures::Sine(1000, 6));
  EXPECT_EQ(player->HoldFlag(), 0);
  player->Run();
  // The flag is set only while running and audible; muting, a volume of -6000 or pausing each
  // clear it, while -5950 still counts as audible.
  EXPECT_NE(player->HoldFlag(), 0);
  player->SetMute(true);
  EXPECT_EQ(player->HoldFlag(), 0);
  player->SetMute(false);
  player->SetVolume(-6000);
  EXPECT_EQ(player->HoldFlag(), 0);
  player->SetVolume(-5950);
  EXPECT_NE(player->HoldFlag(), 0);
  player->Pause();
  EXPECT_EQ(player->HoldFlag(), 0);
}

TEST_F(PlayerTest, PresetOptionLoopsUntilStopped) {
  const QString sample = fixtures::Sine(1000, 0.25);
  for (const bool loop : {false, true}) {
    auto player = std::make_unique<EnginePlayer>(offline.engine);
    PlayerEvents events(*player);
    player->SetFileName(sample);
    player->SetPresetOption(loop);  // given right after the file name, before it opens
    ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }));
    player->Run();
    // One second of output is four times the 0.25 s sample: without the loop it has stopped, with
    // it the next 4800 frames still carry a loud tone.
    offline.Render(48000);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(player->State(), loop ? ServerPlayer::Running : ServerPlayer::Stopped) << loop;
    EXPECT_EQ(Rms(LeftOf(offline.Render(4800))) > 0.3, loop) << loop;
  }
}

TEST_F(PlayerTest, NothingToDoBeforeOpenOrAfterClose) {
  EnginePlayer player(offline.engine);
  EXPECT_FALSE(player.Run());
  EXPECT_FALSE(player.SetPosition(1));
  // Before a file opens, Run and SetPosition fail but volume and rate are kept; after Close every
  // call is refused and the kept volume still reads back.
  EXPECT_TRUE(player.SetVolume(-100));  // settings wait for the file
  EXPECT_TRUE(player.SetRate(1.1));
  player.Close();
  EXPECT_FALSE(player.SetFileName(fixtures::Sine(1000, 6)));
  EXPECT_FALSE(player.SetVolume(0));
  EXPECT_EQ(player.Volume(), -100);
}

TEST_F(PlayerTest, NewFileReplacesTheOldOneAndOnlyItsOpenIsReported) {
  EnginePlayer player(offline.engine);
  PlayerEvents events(player);
  // The missing file is replaced before it opens, so no error and exactly one open are reported.
  player.SetFileName(fixtures::Folder() + "/missing.wav");
  player.SetFileName(fixtures::Sine(1000, 0.5));
  ASSERT_TRUE(WaitFor([&] { return events.opened > 0; }));
  WaitFor([] { return false; }, 100);
  EXPECT_EQ(events.opened, 1);
  EXPECT_TRUE(events.errors.empty());
  EXPECT_DOUBLE_EQ(player.Duration(), 0.5);
}

TEST_F(PlayerTest, FactoryMakesPlayersOfOneEngine) {
  EngineOptions options;
  options.output = EngineOptions::Output::Null;
  std::vector<std::unique_ptr<EnginePlayer>> players;
  auto engine = std::make_shared<AudioEngine>(options);
  // Every one of the mixer's channels goes to a player; one player more gets none, and destroying
  // a player frees its channel for the next.
  for (int i = 0; i < Mixer::kMaxChannels; ++i) {
    players.push_back(std::make_unique<EnginePlayer>(engine));
    EXPECT_TRUE(players.back()->HasChannel());
  }
  EXPECT_FALSE(EnginePlayer(engine).HasChannel());
  players.pop_back();
  EXPECT_TRUE(EnginePlayer(engine).HasChannel());  // a closed player's channel is free again
}

}  // namespace
