// The output side: falling back to the null output, and (when the end-to-end script asks)
// playing through the real device.

#include "audiofixtures.h"

#include "platform/audio/audioengine.h"
#include "platform/audio/engineplayer.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include "enginetesting.h"

namespace {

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

}  // namespace
