#pragma once

#include "engine/audioengine.h"
#include "engine/engineplayer.h"

#include <QString>

#include <memory>
#include <vector>

// An offline engine pulled by the test: frames are rendered only when the test asks, and each
// render waits (by retrying) until the players' sound is decoded.
class OfflineEngine {
public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kPeriodFrames = 256;

  // cacheBytesPerTrack: a small budget makes a short fixture longer than its cache.
  explicit OfflineEngine(std::size_t cacheBytesPerTrack = Track::kDefaultCacheBytes);

  std::shared_ptr<AudioEngine> engine;

  // A player with `path` open; fails the test when it does not open.
  std::unique_ptr<EnginePlayer> Open(const QString& path);
  // Renders `frames` frames in periods; interleaved, OutputChannels(layout) samples a frame.
  std::vector<float> Render(int frames, CueLayout layout = CueLayout::None);
};

// Records what a player raised.
struct PlayerEvents {
  explicit PlayerEvents(ServerPlayer& player);
  int opened = 0;
  std::vector<std::pair<int, QString>> errors;
  std::vector<double> timers;

private:
  QObject connections_;  // the records end with this object
};

// Left channel of interleaved stereo.
std::vector<float> LeftOf(const std::vector<float>& stereo, std::size_t from = 0,
                          std::size_t count = SIZE_MAX);
double Rms(const std::vector<float>& samples);
double MaxStep(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX);
// Frequency from the zero crossings, with sub-sample interpolation.
double FrequencyHz(const std::vector<float>& samples, double sampleRate);
// Noise and distortion over signal, in dB: the residual after a least-squares fit of one sine
// of `frequencyHz` (and a constant).
double ThdPlusNoiseDb(const std::vector<float>& samples, double frequencyHz, double sampleRate);
// The same for a sum of tones: what is left after fitting a sine of each frequency.
double ResidualDb(const std::vector<float>& samples, const std::vector<double>& frequenciesHz,
                  double sampleRate);
