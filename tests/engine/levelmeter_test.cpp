#include "mixer/levelmeter.h"
#include "audiofixtures.h"
#include "engine/audioengine.h"
#include "engine/engineoutputtap.h"
#include "engine/engineplayer.h"
#include "mixer/spectrumanalysis.h"
#include "support/waitfor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// What the console's spectrum shows, fed by the level meter from the engine's own master tap
// at the engine's own pace, as the running program feeds it: lit while a deck plays, dark soon
// after it stops, with no sound to tell it so: through the null output and through the sound
// server's stream, which rests after a second of silence.
class LevelMeterOnTheEngine : public ::testing::TestWithParam<EngineOptions::Output> {};

TEST_P(LevelMeterOnTheEngine, TheSpectrumGoesDarkOnceTheDeckStops) {
  EngineOptions options;
  options.output = GetParam();
  options.sampleRate = 48000;
  auto engine = std::make_shared<AudioEngine>(options);
  EnginePlayer player(engine);
  ASSERT_TRUE(player.SetFileName(fixtures::Sine(1000, 30)));
  ASSERT_TRUE(WaitFor([&] { return player.Duration() > 0; }, 20000));

  LevelMeter meter;
  meter.SetTap(std::make_shared<EngineOutputTap>(engine));
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  meter.SetCaptureRate(analysis.CaptureRateHz());
  meter.SetCaptureFrames(analysis.Settings().fftSize);
  bool resting = false;
  QObject::connect(&meter, &LevelMeter::dataReady,
                   [&](double, const QVector<float>& samples, int sampleRateHz) {
                     resting = samples.isEmpty();
                     analysis.Feed(samples.constData(), samples.size(), sampleRateHz);
                   });
  meter.Start();
  const auto highest = [&] {
    return *std::max_element(analysis.Levels().begin(), analysis.Levels().end());
  };

  ASSERT_TRUE(player.Run());
  ASSERT_TRUE(WaitFor([&] { return highest() > 0.5f; }, 5000));
  ASSERT_TRUE(player.Pause());
  EXPECT_TRUE(WaitFor([&] { return resting && highest() == 0.0f; }, 4000))
      << "the highest band still stands at " << highest();
}

INSTANTIATE_TEST_SUITE_P(Outputs, LevelMeterOnTheEngine,
                         ::testing::Values(EngineOptions::Output::Null,
                                           EngineOptions::Output::Device));

}  // namespace
