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
    // Lanes are a bar long and bars start on whole multiples of it, a lead-in's negative steps
    // included: those play the end of the bar.
    const auto size = static_cast<long>(lane.size());
    const char hit = lane[static_cast<std::size_t>(((step % size) + size) % size)];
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

double HzOf(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

// The chord on `root` (a pitch class), major or minor: the bass from E1 up, the pad's notes from
// F3 up, each within an octave.
Chord ChordOn(int root, bool minor) {
  constexpr int kLowestBass = 28;  // E1
  constexpr int kLowestPad = 53;   // F3
  const auto lift = [](int pitchClass, int lowest) {
    return lowest + (((pitchClass - lowest) % 12) + 12) % 12;
  };
  const int third = minor ? 3 : 4;
  return {HzOf(lift(root, kLowestBass)),
          {HzOf(lift(root, kLowestPad)), HzOf(lift(root + third, kLowestPad)),
           HzOf(lift(root + 7, kLowestPad))}};
}

// The chord of bar `bar`: A minor, F, C, G without a harmony; I IV V I in a major key, i iv V i
// in a minor one.
Chord ChordOfBar(const Song& song, int bar) {
  struct Step {
    int semitones;
    bool minor;
  };
  constexpr Step kUnkeyed[] = {{9, true}, {5, false}, {0, false}, {7, false}};
  constexpr Step kMajor[] = {{0, false}, {5, false}, {7, false}, {0, false}};
  constexpr Step kMinor[] = {{0, true}, {5, true}, {7, false}, {0, true}};
  const auto at = static_cast<std::size_t>(bar % 4);
  if (!song.harmony) {
    return ChordOn(kUnkeyed[at].semitones, kUnkeyed[at].minor);
  }
  const Step step = (song.harmony->minor ? kMinor : kMajor)[at];
  return ChordOn(song.harmony->tonic + step.semitones, step.minor);
}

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

// One note of the bed's chords in its timbre.
double Voice(Timbre timbre, double hz, double t) {
  switch (timbre) {
    case Timbre::Pad:
      // Two slightly detuned partials and an octave, as a soft synthesiser pad.
      return std::sin(2 * kPi * hz * 0.998 * t) + std::sin(2 * kPi * hz * 1.002 * t) +
             0.3 * std::sin(4 * kPi * hz * t);
    case Timbre::Piano:
    case Timbre::Organ:
      break;
  }
  // The partials' sines by the recurrence sin((k + 1)x) = 2 cos(x) sin(kx) - sin((k - 1)x):
  // two calls of the library a sample, not six.
  const double x = 2 * kPi * hz * t;
  const double twiceCos = 2 * std::cos(x);
  const double dying = timbre == Timbre::Piano ? std::exp(-t) : 1.0;
  double previous = 0;
  double current = std::sin(x);
  double decay = timbre == Timbre::Piano ? std::exp(-t * 0.5) : 1.0;
  double sum = 0;
  for (int partial = 1; partial <= 6; ++partial) {
    decay *= dying;
    sum += 1.6 * decay / partial * current;
    const double next = twiceCos * current - previous;
    previous = current;
    current = next;
  }
  return sum;
}

double ChordVoice(Timbre timbre, const Chord& chord, double t) {
  double sum = 0;
  for (const double hz : chord.padHz) {
    sum += Voice(timbre, hz, t);
  }
  return sum / 8;
}

void AddBed(std::vector<float>& mono, const Song& song, int bars,
            const std::function<double(double)>& beatSeconds, int sampleRate) {
  const Timbre timbre = song.harmony ? song.harmony->timbre : Timbre::Pad;
  for (int bar = 0; bar < bars; ++bar) {
    const Chord chord = ChordOfBar(song, bar);
    const double start = beatSeconds(bar * song.beatsPerBar);
    const double end = beatSeconds((bar + 1) * song.beatsPerBar);
    AddNote(mono, start, end, 0.6 * song.bedLevel, 0.15, 1, 0.8, sampleRate,
            [&chord, timbre](double t) { return ChordVoice(timbre, chord, t); });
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

int BarsOf(const Song& song) {
  int bars = 0;
  for (const Section& section : song.sections) {
    bars += section.bars;
  }
  return bars;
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

double BeatSeconds(const Song& song, double beat) {
  const double beats = static_cast<double>(BarsOf(song)) * song.beatsPerBar;
  const double beatPeriod = 60.0 / song.bpm;
  // The tempo swings once over the song, so that on average it is the song's.
  return beatPeriod * (song.leadInBeats + beat +
                       song.drift * beats / (2 * kPi) * std::sin(2 * kPi * beat / beats));
}

std::vector<float> Render(const Song& song, int sampleRate) {
  const int bars = BarsOf(song);
  const auto beatSeconds = [&song](double beat) { return BeatSeconds(song, beat); };
  const double beats = static_cast<double>(bars) * song.beatsPerBar;
  std::vector<float> mono(static_cast<std::size_t>((beatSeconds(beats) + 1) * sampleRate), 0.0f);
  AddBed(mono, song, bars, beatSeconds, sampleRate);
  Noise noise;
  Noise timing(777u);
  const auto stepSeconds = [&](long step) {
    const double human = song.humanMs / 1000 * timing.Next();
    const double late = step % 2 != 0 ? song.swing : 0.0;
    return beatSeconds((static_cast<double>(step) + late) / song.stepsPerBeat) + human;
  };
  const long stepsPerBar = static_cast<long>(song.stepsPerBeat) * song.beatsPerBar;
  long firstStep = -static_cast<long>(song.leadInBeats) * song.stepsPerBeat;
  if (!song.sections.empty()) {
    AddDrums(mono, song.sections.front().drums, firstStep, 0, stepSeconds, sampleRate, noise);
  }
  firstStep = 0;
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
