#include "analysis/drumsynth.h"

#include <cmath>
#include <cstdint>

namespace drumsynth {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source, so the patterns are the same on every run.
class Noise {
public:
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(state_)) / 2147483648.0f;
  }

private:
  std::uint32_t state_ = 12345u;
};

enum class Drum { Kick, Snare, Hat, Bass };

// Adds one hit starting at `start` frames, of strength `level`.
void AddHit(std::vector<float>& mono, Drum drum, std::size_t start, float level, int sampleRate,
            Noise& noise) {
  const double seconds = drum == Drum::Hat ? 0.05 : (drum == Drum::Bass ? 0.25 : 0.2);
  const auto length = static_cast<std::size_t>(seconds * sampleRate);
  double phase = 0;
  float previousNoise = 0;
  for (std::size_t i = 0; i < length && start + i < mono.size(); ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    const float white = noise.Next();
    float sample = 0;
    switch (drum) {
      case Drum::Kick:
        phase += 2 * kPi * (50 + 100 * std::exp(-t * 30)) / sampleRate;
        sample = static_cast<float>(std::sin(phase) * std::exp(-t * 18));
        break;
      case Drum::Snare:
        phase += 2 * kPi * 190 / sampleRate;
        sample = static_cast<float>((0.6 * white + 0.8 * std::sin(phase)) * std::exp(-t * 20));
        break;
      case Drum::Hat:
        // A first difference of white noise leaves its high half; hats sit well below the
        // kick and snare in a mix.
        sample = static_cast<float>(0.15 * (white - previousNoise) * std::exp(-t * 90));
        previousNoise = white;
        break;
      case Drum::Bass:
        phase += 2 * kPi * 55 / sampleRate;
        sample = static_cast<float>(0.5 * std::sin(phase) * std::exp(-t * 6));
        break;
    }
    mono[start + i] += level * sample;
  }
}

void AddLane(std::vector<float>& mono, Drum drum, const std::string& lane, double bpm,
             int sampleRate, Noise& noise) {
  if (lane.empty()) {
    return;
  }
  const double stepSeconds = 60.0 / bpm / 4;
  const double totalSeconds = static_cast<double>(mono.size()) / sampleRate;
  for (long step = 0; step * stepSeconds < totalSeconds; ++step) {
    const char hit = lane[static_cast<std::size_t>(step) % lane.size()];
    if (hit != 'x' && hit != 'o') {
      continue;
    }
    const auto start = static_cast<std::size_t>(std::lround(step * stepSeconds * sampleRate));
    AddHit(mono, drum, start, hit == 'x' ? 1.0f : 0.5f, sampleRate, noise);
  }
}

}  // namespace

std::vector<float> Render(const Pattern& pattern, double bpm, double seconds, int sampleRate) {
  std::vector<float> mono(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
  Noise noise;
  AddLane(mono, Drum::Kick, pattern.kick, bpm, sampleRate, noise);
  AddLane(mono, Drum::Snare, pattern.snare, bpm, sampleRate, noise);
  AddLane(mono, Drum::Hat, pattern.hat, bpm, sampleRate, noise);
  AddLane(mono, Drum::Bass, pattern.bass, bpm, sampleRate, noise);
  std::vector<float> stereo(2 * mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    stereo[2 * i] = stereo[2 * i + 1] = 0.35f * mono[i];
  }
  return stereo;
}

}  // namespace drumsynth
