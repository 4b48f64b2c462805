// The spectrum strip's cost: one frame is the level meter's look at the master tap (resampled
// to the capture rate), the analysis and the drawing into picFFT's picture, and the strip's
// repaint. Target: at 30 frames per second, at most 1 % of one core.
//   spectrum_draw_30fps_cpu: korvel X % of a core
#include "mixer/levelmeter.h"
#include "mixer/ui/spectrumanalyser.h"
#include "platform/soundtap.h"

#include <QApplication>
#include <QPixmap>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// A tap holding music-like sound: three tones and noise, moving on with every look.
class MovingTap : public SoundTap {
public:
  int SampleRate() const override { return 48000; }
  int ReadLatest(float* destination, int frames) const override {
    for (int i = 0; i < frames; ++i) {
      const double t = (written_ + i) / 48000.0;
      const float value = static_cast<float>(
          0.3 * std::sin(2 * M_PI * 110 * t) + 0.2 * std::sin(2 * M_PI * 1000 * t) +
          0.1 * std::sin(2 * M_PI * 6000 * t) + 0.05 * ((i * 7919 % 200) / 100.0 - 1));
      destination[2 * i] = destination[2 * i + 1] = value;
    }
    return frames;
  }
  std::uint64_t FramesWritten() const override { return written_ += 1600; }

private:
  mutable std::uint64_t written_ = 0;
};

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec + now.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  SpectrumStrip strip;
  strip.resize(185, 25);  // 2775 by 375 twips
  SpectrumAnalyser analyser;
  analyser.Configure(SpectrumSettings::AtStartUp(&strip));
  LevelMeter meter;
  meter.SetTap(std::make_shared<MovingTap>());
  meter.SetCaptureRate(analyser.Analysis().CaptureRateHz());
  meter.SetCaptureFrames(analyser.Analysis().Settings().fftSize);
  QPixmap screen(strip.size());
  QObject::connect(&meter, &LevelMeter::dataReady,
                   [&](double peakDb, const QVector<float>& samples, int sampleRateHz) {
                     analyser.Feed(samples, sampleRateHz, peakDb);
                     strip.render(&screen);
                   });
  constexpr int kFrames = 3000;  // 100 s of display at 30 frames per second
  const double started = ThreadCpuSeconds();
  for (int frame = 0; frame < kFrames; ++frame) {
    meter.Sample();
  }
  const double perFrameSeconds = (ThreadCpuSeconds() - started) / kFrames;
  std::printf("spectrum_draw_30fps_cpu: korvel %.3f %% of a core\n", perFrameSeconds * 30 * 100);
  return 0;
}
