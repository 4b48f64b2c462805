#include "engine/offlinerender.h"

#include "engine/audioengine.h"
#include "engine/engineplayer.h"

#include <QEventLoop>
#include <QThread>

#include <vector>

namespace {

constexpr int kPeriodFrames = 512;
// The loader is given this long to decode what the next period needs before the render gives
// up: a file on a disk that stopped answering.
constexpr int kMaxWaitMs = 30000;

// Waits for the player's answer to its file name; empty when it opened.
QString WaitForOpen(EnginePlayer& player) {
  QEventLoop loop;
  QString error;
  QObject::connect(&player, &ServerPlayer::OpenComplete, &loop, &QEventLoop::quit);
  QObject::connect(&player, &ServerPlayer::Error, &loop, [&](int code, const QString& text) {
    error = QString("error %1: %2").arg(code).arg(text);
    loop.quit();
  });
  loop.exec();
  return error;
}

}  // namespace

RenderOutcome RenderFile(const QString& path, int sampleRate,
                         const std::function<void(const float*, int)>& sink,
                         RenderPlayback playback) {
  EngineOptions options;
  options.output = EngineOptions::Output::Offline;
  options.sampleRate = sampleRate;
  const auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  RenderOutcome outcome;
  if (!player.SetRate(playback.speed) || !player.SetKeyLock(playback.keyLock)) {
    outcome.error = "the speed cannot be played";
    return outcome;
  }
  if (!player.SetFileName(path)) {
    outcome.error = "the engine has no free player";
    return outcome;
  }
  outcome.error = WaitForOpen(player);
  if (!outcome.error.isEmpty()) {
    return outcome;
  }
  QObject::connect(&player, &ServerPlayer::Error, [&](int code, const QString& text) {
    outcome.error = QString("error %1: %2").arg(code).arg(text);
  });
  player.Run();
  std::vector<float> period(kPeriodFrames * 2);
  std::int64_t frames = 0;
  while (player.State() == ServerPlayer::Running) {
    for (int waitedMs = 0; !engine->RenderOffline(period.data(), kPeriodFrames); ++waitedMs) {
      if (waitedMs >= kMaxWaitMs) {
        outcome.error = "its sound could not be read in time";
        return outcome;
      }
      QThread::msleep(1);
    }
    sink(period.data(), kPeriodFrames);
    frames += kPeriodFrames;
    player.Poll();  // raises the end of the song, or its error, as the engine's timer would
    if (outcome.error.isEmpty()) {
      outcome.durationSeconds = player.Duration();
    }
  }
  outcome.seconds = static_cast<double>(frames) / sampleRate;
  outcome.reachedEnd = outcome.error.isEmpty();
  return outcome;
}
