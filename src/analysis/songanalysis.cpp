#include "analysis/songanalysis.h"

#include "analysis/loudnessmeter.h"
#include "analysis/overviewbuilder.h"
#include "analysis/tempodetector.h"
#include "engine/decode/audiodecoder.h"

#include <vector>

namespace {

// About a tenth of a second at 44.1 kHz: small enough that a stop is seen at once.
constexpr int kBlockFrames = 4096;

}  // namespace

std::optional<AnalysisResult> AnalyseSound(AudioDecoder& decoder,
                                           const std::function<bool()>& stopping) {
  const int sampleRate = decoder.Info().sampleRate;
  if (sampleRate <= 0) return std::nullopt;
  TempoDetector tempo(sampleRate);
  LoudnessMeter loudness(sampleRate);
  OverviewBuilder overview(sampleRate);
  std::vector<float> stereo(2 * kBlockFrames);
  std::vector<float> mono(kBlockFrames);
  std::int64_t framesRead = 0;
  for (;;) {
    if (stopping()) return std::nullopt;
    const int frames = decoder.Read(stereo.data(), kBlockFrames);
    if (frames <= 0) break;
    CleanSamples(stereo.data(), 2 * frames);
    for (int i = 0; i < frames; ++i) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    tempo.Add(mono.data(), frames);
    loudness.Add(stereo.data(), frames);
    overview.Add(stereo.data(), frames);
    framesRead += frames;
    if (frames < kBlockFrames) break;
  }
  AnalysisResult result;
  const TempoEstimate estimate = tempo.Finish();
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
