#include "analysis/songanalysis.h"

#include "analysis/beatgridfit.h"
#include "analysis/detailbuilder.h"
#include "analysis/downbeatfinder.h"
#include "analysis/keydetector.h"
#include "analysis/loudnessmeter.h"
#include "analysis/overviewbuilder.h"
#include "analysis/tempodetector.h"
#include "platform/audiodecoder.h"

#include <vector>

namespace {

// About a tenth of a second at 44.1 kHz: small enough that a stop is seen at once. Even, so
// that halving the rate never splits a pair.
constexpr int kBlockFrames = 4096;
// Beats, bars and keys need no more than the sound below 11 kHz: from this rate up they are
// found at half the rate, which halves the onset detector's cost.
constexpr int kHalvedTempoRateFrom = 32000;
// The key detector hears notes up to about 1.8 kHz after bringing the sound down eight times
// itself: it takes the sound at the song's rate up to this one, halved above it.
constexpr int kHighestKeyRate = 48000;

// Both channels mixed to one, `decimation` frames averaged into each sample; returns how many
// samples were written.
int MonoOf(const float* stereo, int frames, int decimation, float* mono) {
  const int samples = frames / decimation;
  const float scale = 0.5f / static_cast<float>(decimation);
  for (int i = 0; i < samples; ++i) {
    float sum = 0;
    for (int k = 0; k < 2 * decimation; ++k) {
      sum += stereo[2 * decimation * i + k];
    }
    mono[i] = scale * sum;
  }
  return samples;
}

}  // namespace

std::optional<AnalysisResult> AnalyseSound(AudioDecoder& decoder,
                                           const std::function<bool()>& stopping) {
  const int sampleRate = decoder.Info().sampleRate;
  if (sampleRate <= 0 || sampleRate > kMaxSampleRate) {
    return std::nullopt;
  }
  const int decimation = sampleRate >= kHalvedTempoRateFrom ? 2 : 1;
  const int monoRate = sampleRate / decimation;
  TempoDetector tempo(monoRate);
  DownbeatFinder downbeats(monoRate);
  const int keyDecimation = sampleRate > kHighestKeyRate ? decimation : 1;
  KeyDetector key(sampleRate / keyDecimation);
  LoudnessMeter loudness(sampleRate);
  OverviewBuilder overview(sampleRate);
  DetailBuilder detail(sampleRate);
  std::vector<float> stereo(2 * kBlockFrames);
  std::vector<float> mono(kBlockFrames);
  std::vector<float> keyMono(kBlockFrames);
  std::int64_t framesRead = 0;
  for (;;) {
    if (stopping()) {
      return std::nullopt;
    }
    const int frames = decoder.Read(stereo.data(), kBlockFrames);
    if (frames < kBlockFrames && decoder.Failure()) {
      return std::nullopt;
    }
    if (frames <= 0) {
      break;
    }
    CleanSamples(stereo.data(), 2 * frames);
    const int monoSamples = MonoOf(stereo.data(), frames, decimation, mono.data());
    tempo.Add(mono.data(), monoSamples);
    downbeats.Add(mono.data(), monoSamples);
    if (keyDecimation == decimation) {
      key.Add(mono.data(), monoSamples);
    } else {
      key.Add(keyMono.data(), MonoOf(stereo.data(), frames, keyDecimation, keyMono.data()));
    }
    loudness.Add(stereo.data(), frames);
    overview.Add(stereo.data(), frames);
    detail.Add(stereo.data(), frames);
    framesRead += frames;
    if (frames < kBlockFrames) {
      break;
    }
  }
  // A long song's beats take a while to find: a stop is heard while they are sought too.
  const std::vector<double> beats = tempo.Finish(stopping);
  if (stopping()) {
    return std::nullopt;
  }
  AnalysisResult result;
  result.grid = FitBeatGrid(beats);
  result.grid.downbeatOffset = downbeats.Find(result.grid);
  result.tempoBpm = result.grid.Valid() ? result.grid.bpm : 0;
  result.firstBeatSeconds = FirstBeatSeconds(result.grid);
  result.key = key.Finish();
  if (const auto reading = loudness.Finish()) {
    result.hasLoudness = true;
    result.loudnessLufs = reading->integratedLufs;
    result.truePeakDbtp = reading->truePeakDbtp;
  }
  result.lengthSeconds = static_cast<double>(framesRead) / sampleRate;
  result.overview = overview.Finish();
  result.detail = detail.Finish();
  return result;
}
