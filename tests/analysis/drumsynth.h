#pragma once

#include <optional>
#include <string>
#include <vector>

// Drum patterns of a known tempo, synthesised: a kick (a falling sine), a snare (noise and a
// tone), a closed hat (bright noise) and a bass note, each hit shaped by a fast decay. A pattern
// is one bar of steps per instrument, written as one character a step: 'x' a hit, 'o' a soft
// hit, anything else a rest. Deterministic: the same arguments give the same samples.
namespace drumsynth {

struct Pattern {
  std::string kick;
  std::string snare;
  std::string hat;
  std::string bass;
};

// Interleaved stereo at sampleRate, sixteenth-note bars repeated for `seconds`, played exactly in
// time, peaking near -6 dBFS.
std::vector<float> Render(const Pattern& pattern, double bpm, double seconds, int sampleRate);

// A stretch of a song: `bars` bars of one drum pattern (all lanes empty for none).
struct Section {
  Pattern drums;
  int bars;
};

// How the bed's notes sound: a soft pad (detuned pairs and an octave), a piano (many partials
// dying away after each strike), an organ (a full row of steady partials).
enum class Timbre { Pad, Piano, Organ };

// The key the bed's chords are in: a major key plays I IV V I, a minor key i iv V i (the
// major V with the raised leading note, as minor songs do), a bar each.
struct Harmony {
  int tonic = 9;  // pitch class, 0 = C
  bool minor = true;
  Timbre timbre = Timbre::Pad;
};

// What a recording has that drums alone in silence have not.
struct Song {
  double bpm;  // the mean tempo: the first and the last beat are this far apart on average
  std::vector<Section> sections;
  int stepsPerBeat = 4;  // 4: sixteenth notes in 4/4; 3: eighth notes of 6/8, a beat dotted
  int beatsPerBar = 4;
  double humanMs = 0;  // every hit early or late by up to this much
  // The tempo wanders up and down by up to this share of itself, once over the song, as a band
  // playing without a click does.
  double drift = 0;
  // A bed of sustained bass and pad chords, changing every bar, at this level against the drums.
  double bedLevel = 0;
  // The bass of the bed struck again on every beat (a bass line), not held for the bar.
  bool bassOnEveryBeat = false;
  double noiseLevel = 0;  // white noise over everything
  // The bed's key and sound; with none, the bed plays A minor, F, C, G on the pad.
  std::optional<Harmony> harmony = std::nullopt;
  // Beats of drums before the first bar (a pickup, the end of the pattern's bar), the bed
  // starting with the first bar.
  int leadInBeats = 0;
  // Every second step (the off-beat sixteenth, or eighth of 6/8) comes late by this share of a
  // step: 1/3 is a triplet swing.
  double swing = 0;
};

// The time (seconds) of beat n of a song (0 the first beat of its first bar, negative in its
// lead-in), as Render lays it, before the hits are played early or late.
double BeatSeconds(const Song& song, double beat);

// Interleaved stereo at sampleRate, peaking near -6 dBFS.
std::vector<float> Render(const Song& song, int sampleRate);

}  // namespace drumsynth
