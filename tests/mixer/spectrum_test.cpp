#include "mixer/levelmeter.h"
#include "mixer/spectrumanalysis.h"
#include "platform/soundtap.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<float> Sine(double frequencyHz, int sampleRateHz, int count, double amplitude = 0.5) {
  std::vector<float> samples(count);
  for (int i = 0; i < count; ++i) {
    samples[i] =
        static_cast<float>(amplitude * std::sin(2 * M_PI * frequencyHz * i / sampleRateHz));
  }
  return samples;
}

TEST(SpectrumAnalysis, StartUpRecordGivesItsBandsAndRates) {
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  EXPECT_EQ(analysis.Levels().size(), 70u);
  EXPECT_EQ(analysis.CaptureRateHz(), 44100);
  EXPECT_EQ(analysis.BandOf(SpectrumAnalysis::kLowestHz), 0);
  EXPECT_EQ(analysis.BandOf(15499), 69);
  EXPECT_EQ(analysis.BandOf(15500), -1);
}

class SpectrumToneTest : public ::testing::TestWithParam<double> {};

TEST_P(SpectrumToneTest, ATonesBandIsTheLoudestAndFarBandsStayDark) {
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  const std::vector<float> tone = Sine(GetParam(), analysis.CaptureRateHz(), 256);
  analysis.Feed(tone.data(), static_cast<int>(tone.size()), analysis.CaptureRateHz());
  const std::vector<float>& levels = analysis.Levels();
  const int band = analysis.BandOf(GetParam());
  ASSERT_GE(band, 0);
  // Half of full scale is -6 dB: nine tenths of the strip over its 60 dB.
  EXPECT_NEAR(levels[band], 0.9, 0.05);
  EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), levels[band]);
  for (int far = 0; far < static_cast<int>(levels.size()); ++far) {
    const double octaves =
        std::abs(std::log2(GetParam()) -
                 std::log2(SpectrumAnalysis::kLowestHz *
                           std::pow(15500 / SpectrumAnalysis::kLowestHz, (far + 0.5) / 70)));
    if (octaves > 2.5) {
      EXPECT_LT(levels[far], 0.2) << "band " << far;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tones, SpectrumToneTest, ::testing::Values(1000.0, 3000.0, 8000.0));

TEST(SpectrumAnalysis, BandsFallByTheRecordsStepAfterTheSoundStops) {
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  const std::vector<float> tone = Sine(1000, analysis.CaptureRateHz(), 256);
  analysis.Feed(tone.data(), 256, analysis.CaptureRateHz());
  const float lit = analysis.Levels()[analysis.BandOf(1000)];
  const std::vector<float> silence(256, 0.0f);
  analysis.Feed(silence.data(), 256, analysis.CaptureRateHz());
  EXPECT_NEAR(analysis.Levels()[analysis.BandOf(1000)], lit - 0.02f, 1e-6);
}

// A tap holding a tone at 48 kHz, as the engine's master tap would.
class ToneTap : public SoundTap {
public:
  int SampleRate() const override { return 48000; }
  int ReadLatest(float* destination, int frames) const override {
    const std::vector<float> tone = Sine(1000, 48000, frames);
    for (int i = 0; i < frames; ++i) {
      destination[2 * i] = destination[2 * i + 1] = tone[i];
    }
    return frames;
  }
  std::uint64_t FramesWritten() const override { return written; }
  std::uint64_t written = 0;
};

TEST(LevelMeter, HandsOnTheTapsNewestSoundAtTheCaptureRate) {
  auto tap = std::make_shared<ToneTap>();
  LevelMeter meter;
  meter.SetTap(tap);
  meter.SetCaptureRate(44100);
  meter.SetCaptureFrames(256);
  struct Event {
    double peakDb;
    QVector<float> samples;
    int sampleRateHz;
  };
  std::vector<Event> data;
  QObject::connect(&meter, &LevelMeter::dataReady,
                   [&](double peakDb, const QVector<float>& samples, int sampleRateHz) {
                     data.push_back({peakDb, samples, sampleRateHz});
                   });
  meter.Sample();
  EXPECT_EQ(data.size(), 0u);  // nothing played yet
  tap->written = 4800;
  meter.Sample();
  ASSERT_EQ(data.size(), 1u);
  EXPECT_NEAR(data[0].peakDb, -6.0, 0.1);
  const QVector<float> samples = data[0].samples;
  EXPECT_EQ(samples.size(), 256);
  EXPECT_EQ(data[0].sampleRateHz, 44100);
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  analysis.Feed(samples.constData(), samples.size(), 44100);
  const auto& levels = analysis.Levels();
  EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), analysis.BandOf(1000));
  meter.Sample();  // nothing new played: the meter hands on silence
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[1].peakDb, LevelMeter::kSilentDb);
  EXPECT_EQ(data[1].samples, QVector<float>(256, 0.0f));
}

// The stream rests after a second of silence and the tap stops: the bars still fall, and are
// gone within a second. A look that merely finds no new period only lets them fall a step.
TEST(LevelMeter, TheBarsFallToNothingWithinASecondOfTheTapStopping) {
  auto tap = std::make_shared<ToneTap>();
  LevelMeter meter;
  std::int64_t nowMs = 0;
  meter.SetClock([&] { return nowMs; });
  meter.SetTap(tap);
  SpectrumAnalysis analysis;
  analysis.Configure(SpectrumSettings::AtStartUp(nullptr));
  QObject::connect(&meter, &LevelMeter::dataReady,
                   [&](double, const QVector<float>& samples, int sampleRateHz) {
                     analysis.Feed(samples.constData(), samples.size(), sampleRateHz);
                   });
  const auto highest = [&] {
    return *std::max_element(analysis.Levels().begin(), analysis.Levels().end());
  };
  tap->written = 4800;
  meter.Sample();
  const float lit = highest();
  ASSERT_GT(lit, 0.8f);
  nowMs += 31;
  meter.Sample();
  EXPECT_FLOAT_EQ(highest(), lit - 0.02f);
  for (int look = 0; look < 4; ++look) {  // the meter's resting pace
    nowMs += 250;
    meter.Sample();
  }
  EXPECT_EQ(highest(), 0.0f);
  tap->written = 9600;
  meter.Sample();
  EXPECT_GT(highest(), 0.8f);  // the next sound lights them again
}

// Half a second with nothing new and the meter looks four times a second; new sound brings its
// pace back at once.
TEST(LevelMeter, RestsWhileNothingIsPlayedAndWakesWithTheFirstSound) {
  auto tap = std::make_shared<ToneTap>();
  LevelMeter meter;
  meter.SetTap(tap);
  meter.SetQuality(16);
  meter.Start();
  for (int look = 0; look < 15; ++look) {
    meter.Sample();
  }
  EXPECT_FALSE(meter.IsResting());
  meter.Sample();
  EXPECT_TRUE(meter.IsResting());
  int events = 0;
  QObject::connect(&meter, &LevelMeter::dataReady, [&] { ++events; });
  tap->written = 4800;
  meter.Sample();
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(meter.IsResting());
}

// A tone tap that keeps a pace of its own, as the engine's tap keeps the display's.
class PaceSource : public QObject {
  Q_OBJECT
signals:
  void step();
};

class PacedToneTap : public ToneTap {
public:
  QMetaObject::Connection FollowPace(QObject* context, std::function<void()> look) const override {
    return QObject::connect(&pace, &PaceSource::step, context, std::move(look));
  }
  PaceSource pace;
};

TEST(LevelMeter, LooksAtTheTapsPaceNoSoonerThanItsQualityAllowsUntilStopped) {
  auto tap = std::make_shared<PacedToneTap>();
  LevelMeter meter;
  meter.SetTap(tap);
  meter.SetQuality(1);  // a look each half second at most
  int events = 0;
  QObject::connect(&meter, &LevelMeter::dataReady, [&] { ++events; });
  meter.Start();
  EXPECT_TRUE(meter.IsRunning());
  tap->written = 4800;
  emit tap->pace.step();
  EXPECT_EQ(events, 1);
  tap->written = 9600;
  emit tap->pace.step();  // too soon after the last look
  EXPECT_EQ(events, 1);
  meter.SetQuality(500);
  emit tap->pace.step();
  EXPECT_EQ(events, 2);
  meter.Stop();
  EXPECT_FALSE(meter.IsRunning());
  tap->written = 14400;
  emit tap->pace.step();
  EXPECT_EQ(events, 2);
}

}  // namespace

#include "spectrum_test.moc"
