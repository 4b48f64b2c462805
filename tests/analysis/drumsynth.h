#pragma once

#include <string>
#include <vector>

// Drum patterns of a known tempo, synthesised: a kick (a falling sine), a snare (noise and a
// tone), a closed hat (bright noise) and a bass note, each hit shaped by a fast decay. A pattern
// is one bar of sixteenth notes per instrument, written as 16 characters: 'x' a hit, 'o' a soft
// hit, anything else a rest. Deterministic: the same arguments give the same samples.
namespace drumsynth {

struct Pattern {
  std::string kick;
  std::string snare;
  std::string hat;
  std::string bass;
};

// Interleaved stereo at sampleRate, bars repeated for `seconds`, peaking near -6 dBFS.
std::vector<float> Render(const Pattern& pattern, double bpm, double seconds, int sampleRate);

}  // namespace drumsynth
