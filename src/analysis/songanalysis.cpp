#include "analysis/songanalysis.h"

#include "analysis/loudnessmeter.h"
#include "analysis/overviewbuilder.h"
#include "analysis/tempodetector.h"
#include "platform/audiodecoder.h"

#include <vector>

namespace {

// About a tenth of a second at 44.1 kHz: small enough that a stop is seen at once. Even, so
// that halving the rate never splits a pair.
constexpr int kBlockFrames = 4096;
// Beats need no more than the sound below 11 kHz: from this rate up the tempo is found at half
// the rate, which halves the onset detector's cost.
constexpr int kHalvedTempoRateFrom = 32000;

// Both channels mixed to one, `decimation` frames averaged into each sample; returns how many
// samples were written.
int MonoForTempo(const float* stereo, int frames, int decimation, float* mono) {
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
  TempoDetector tempo(sampleRate / decimation);
  LoudnessMeter loudness(sampleRate);
  OverviewBuilder overview(sampleRate);
  std::vector<float> stereo(2 * kBlockFrames);
  std::vector<float> mono(kBlockFrames);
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
    tempo.Add(mono.data(), MonoForTempo(stereo.data(), frames, decimation, mono.data()));
    loudness.Add(stereo.data(), frames);
    overview.Add(stereo.data(), frames);
    framesRead += frames;
    if (frames < kBlockFrames) {
      break;
    }
  }
  // A long song's beats take a while to find: a stop is heard while they are sought too.
  const TempoEstimate estimate = tempo.Finish(stopping);
  if (stopping()) {
    return std::nullopt;
  }
  AnalysisResult result;
  result.tempoBpm = estimate.bpm;
  result.firstBeatSeconds = estimate.firstBeatSeconds;
  if (const auto reading = loudness.Finish()) {
    result.hasLoudness = true;
    result.loudnessLufs = reading->integratedLufs;
    result.truePeakDbtp = reading->truePeakDbtp;
  }
  result.lengthSeconds = static_cast<double>(framesRead) / sampleRate;
  result.overview = overview.Finish();
  return result;
}
