#include "analysis/drumsynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace drumsynth {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Everything together peaks near -6 dBFS.
constexpr float kMasterLevel = 0.35f;

// A small deterministic noise source, so the patterns are the same on every run.
class Noise {
public:
  explicit Noise(std::uint32_t seed = 12345u) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(static_cast<std::int32_t>(state_)) / 2147483648.0f;
  }

private:
  std::uint32_t state_;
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

// The hits of `lane` (repeated) on the steps from `firstStep` up to `endStep`, each starting
// where `startSeconds` puts its step.
void AddLane(std::vector<float>& mono, Drum drum, const std::string& lane, long firstStep,
             long endStep, const std::function<double(long)>& startSeconds, int sampleRate,
             Noise& noise) {
  if (lane.empty()) {
    return;
  }
  for (long step = firstStep; step < endStep; ++step) {
    const char hit = lane[static_cast<std::size_t>(step - firstStep) % lane.size()];
    if (hit != 'x' && hit != 'o') {
      continue;
    }
    const double start = std::max(0.0, startSeconds(step) * sampleRate);
    AddHit(mono, drum, static_cast<std::size_t>(std::lround(start)), hit == 'x' ? 1.0f : 0.5f,
           sampleRate, noise);
  }
}

void AddDrums(std::vector<float>& mono, const Pattern& pattern, long firstStep, long endStep,
              const std::function<double(long)>& startSeconds, int sampleRate, Noise& noise) {
  AddLane(mono, Drum::Kick, pattern.kick, firstStep, endStep, startSeconds, sampleRate, noise);
  AddLane(mono, Drum::Snare, pattern.snare, firstStep, endStep, startSeconds, sampleRate, noise);
  AddLane(mono, Drum::Hat, pattern.hat, firstStep, endStep, startSeconds, sampleRate, noise);
  AddLane(mono, Drum::Bass, pattern.bass, firstStep, endStep, startSeconds, sampleRate, noise);
}

std::vector<float> Stereo(const std::vector<float>& mono) {
  std::vector<float> stereo(2 * mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    stereo[2 * i] = stereo[2 * i + 1] = kMasterLevel * mono[i];
  }
  return stereo;
}

// One chord of the bed: a bass root (Hz) and the three notes of a pad above it.
struct Chord {
  double bassHz;
  double padHz[3];
};
// A minor, F, C, G.
const Chord kProgression[] = {{55.0, {220.0, 261.6, 329.6}},
                              {43.65, {174.6, 220.0, 261.6}},
                              {65.41, {196.0, 261.6, 329.6}},
                              {49.0, {196.0, 246.9, 293.7}}};

// A note from `startSeconds` to `endSeconds`: rising over `attackSeconds`, then falling from 1
// towards `sustain` at `decayPerSecond`, fading out over a short release after its end. `voice`
// gives the sample of the note's waveform at a time.
void AddNote(std::vector<float>& mono, double startSeconds, double endSeconds, double level,
             double attackSeconds, double decayPerSecond, double sustain, int sampleRate,
             const std::function<double(double)>& voice) {
  constexpr double kReleaseSeconds = 0.05;
  const auto first = static_cast<std::size_t>(std::max(0.0, startSeconds * sampleRate));
  const auto last =
      std::min(mono.size(), static_cast<std::size_t>((endSeconds + kReleaseSeconds) * sampleRate));
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i) / sampleRate - startSeconds;
    double envelope = std::min(1.0, t / attackSeconds) *
                      (sustain + (1 - sustain) * std::exp(-t * decayPerSecond));
    if (t > endSeconds - startSeconds) {
      envelope *= std::max(0.0, 1 - (t - (endSeconds - startSeconds)) / kReleaseSeconds);
    }
    mono[i] += static_cast<float>(level * envelope * voice(t));
  }
}

double Bass(double hz, double t) {
  return std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t);
}

// Each note two slightly detuned partials and an octave, as a soft synthesiser pad.
double Pad(const Chord& chord, double t) {
  double sum = 0;
  for (const double hz : chord.padHz) {
    sum += std::sin(2 * kPi * hz * 0.998 * t) + std::sin(2 * kPi * hz * 1.002 * t) +
           0.3 * std::sin(4 * kPi * hz * t);
  }
  return sum / 8;
}

void AddBed(std::vector<float>& mono, const Song& song, int bars,
            const std::function<double(double)>& beatSeconds, int sampleRate) {
  for (int bar = 0; bar < bars; ++bar) {
    const Chord& chord = kProgression[bar % 4];
    const double start = beatSeconds(bar * song.beatsPerBar);
    const double end = beatSeconds((bar + 1) * song.beatsPerBar);
    AddNote(mono, start, end, 0.6 * song.bedLevel, 0.15, 1, 0.8, sampleRate,
            [&chord](double t) { return Pad(chord, t); });
    const auto bass = [&chord](double t) { return Bass(chord.bassHz, t); };
    if (!song.bassOnEveryBeat) {
      AddNote(mono, start, end, song.bedLevel, 0.01, 1, 0.8, sampleRate, bass);
      continue;
    }
    for (int beat = 0; beat < song.beatsPerBar; ++beat) {
      AddNote(mono, beatSeconds(bar * song.beatsPerBar + beat),
              beatSeconds(bar * song.beatsPerBar + beat + 1), song.bedLevel, 0.005, 8, 0.4,
              sampleRate, bass);
    }
  }
}

}  // namespace

std::vector<float> Render(const Pattern& pattern, double bpm, double seconds, int sampleRate) {
  std::vector<float> mono(static_cast<std::size_t>(seconds * sampleRate), 0.0f);
  Noise noise;
  const double stepSeconds = 60.0 / bpm / 4;
  const auto steps = static_cast<long>(std::ceil(seconds / stepSeconds));
  AddDrums(
      mono, pattern, 0, steps, [stepSeconds](long step) { return step * stepSeconds; }, sampleRate,
      noise);
  return Stereo(mono);
}

std::vector<float> Render(const Song& song, int sampleRate) {
  int bars = 0;
  for (const Section& section : song.sections) {
    bars += section.bars;
  }
  const double beats = static_cast<double>(bars) * song.beatsPerBar;
  const double beatPeriod = 60.0 / song.bpm;
  // The tempo swings once over the song, so that on average it is the song's.
  const auto beatSeconds = [&](double beat) {
    return beatPeriod * (beat + song.drift * beats / (2 * kPi) * std::sin(2 * kPi * beat / beats));
  };
  std::vector<float> mono(static_cast<std::size_t>((beatSeconds(beats) + 1) * sampleRate), 0.0f);
  AddBed(mono, song, bars, beatSeconds, sampleRate);
  Noise noise;
  Noise timing(777u);
  const auto stepSeconds = [&](long step) {
    const double human = song.humanMs / 1000 * timing.Next();
    return beatSeconds(static_cast<double>(step) / song.stepsPerBeat) + human;
  };
  const long stepsPerBar = static_cast<long>(song.stepsPerBeat) * song.beatsPerBar;
  long firstStep = 0;
  for (const Section& section : song.sections) {
    const long endStep = firstStep + section.bars * stepsPerBar;
    AddDrums(mono, section.drums, firstStep, endStep, stepSeconds, sampleRate, noise);
    firstStep = endStep;
  }
  Noise hiss(4242u);
  for (float& sample : mono) {
    sample += static_cast<float>(song.noiseLevel) * hiss.Next();
  }
  return Stereo(mono);
}

}  // namespace drumsynth
