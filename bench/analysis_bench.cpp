// The background analysis's cost: one song of three minutes (MP3, 44.1 kHz stereo, a beat and
// a bass tone over noise) decoded and analysed for its beat grid, bars, key, loudness and
// waveforms, on one core, the decoding included; and of that, what the key detector costs, fed
// the same sound alone. Targets: at most 0.3 s of one core per minute of sound, 0.05 s of it for
// the key.
//   analysis_seconds_per_minute: korvel X s
//   analysis_key_seconds_per_minute: korvel X s
#include "analysis/keydetector.h"
#include "analysis/songanalysis.h"
#include "engine/audiofixtures.h"
#include "engine/decode/mediaopener.h"
#include "platform/audiodecoder.h"

#include <QCoreApplication>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr double kSongSeconds = 180;
constexpr int kRuns = 3;

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QString song = fixtures::Ffmpeg(
      "analysis-bench.mp3",
      {"-f", "lavfi", "-i",
       QString("sine=frequency=55:beep_factor=8:sample_rate=44100:duration=%1").arg(kSongSeconds),
       "-f", "lavfi", "-i",
       QString("anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=%1")
           .arg(kSongSeconds),
       "-filter_complex", "amix=inputs=2,aformat=channel_layouts=stereo", "-b:a", "192k"});
  if (song.isEmpty()) {
    std::fprintf(stderr, "analysis_bench: ffmpeg could not make the song\n");
    return 1;
  }
  double best = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    OpenError error{};
    const double started = ThreadCpuSeconds();
    const auto decoder = OpenMedia(song, nullptr, error);
    if (!decoder) {
      std::fprintf(stderr, "analysis_bench: %s\n", qPrintable(error.description));
      return 1;
    }
    const auto result = AnalyseSound(*decoder, [] { return false; });
    const double seconds = ThreadCpuSeconds() - started;
    if (!result || result->lengthSeconds < kSongSeconds - 1) {
      std::fprintf(stderr, "analysis_bench: the song was not analysed whole\n");
      return 1;
    }
    best = std::min(best, seconds / (result->lengthSeconds / 60));
  }
  std::printf("analysis_seconds_per_minute: korvel %.3f s\n", best);

  // The key detector alone, fed the song's sound as the analysis feeds it: both channels mixed.
  OpenError error{};
  const auto decoder = OpenMedia(song, nullptr, error);
  if (!decoder) {
    std::fprintf(stderr, "analysis_bench: %s\n", qPrintable(error.description));
    return 1;
  }
  const int sampleRate = decoder->Info().sampleRate;
  std::vector<float> mono;
  std::vector<float> stereo(2 * 4096);
  for (int frames; (frames = decoder->Read(stereo.data(), 4096)) > 0;) {
    for (int i = 0; i < frames; ++i) {
      mono.push_back(0.5f * (stereo[2 * i] + stereo[2 * i + 1]));
    }
  }
  double bestKey = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const double started = ThreadCpuSeconds();
    KeyDetector key(sampleRate);
    key.Add(mono.data(), static_cast<int>(mono.size()));
    (void)key.Finish();
    const double seconds = ThreadCpuSeconds() - started;
    bestKey = std::min(bestKey, seconds / (static_cast<double>(mono.size()) / sampleRate / 60));
  }
  std::printf("analysis_key_seconds_per_minute: korvel %.3f s\n", bestKey);
  return 0;
}
