/*
 * Checks key detection on synthesised songs: Progression builds chords over a bass line in a
 * chosen key and timbre, DetectKey folds the rendered stereo to mono for a KeyDetector, and the
 * tests compare what is found with the key the song was built in.
 */
#include "analysis/drumsynth.h"
#include "analysis/keydetector.h"
#include "analysis/memorysound.h"
#include "analysis/songanalysis.h"
#include "beats/musicalkey.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;

// Eight bars at 120 BPM of a key's chords, a bar each, over a bass line on every beat.
drumsynth::Song Progression(int key, drumsynth::Timbre timbre) {
  drumsynth::Song song;
  song.bpm = 120;
  song.sections = {{drumsynth::Pattern{}, 8}};
  song.bedLevel = 1;
  song.bassOnEveryBeat = true;
  // Keys 1 to 12 become major harmonies and 13 to 24 minor, with tonic pitch class (key - 1) % 12:
  // key 14 gives tonic 1, minor.
  song.harmony = drumsynth::Harmony{(key - 1) % 12, key > 12, timbre};
  return song;
}

int DetectKey(const std::vector<float>& stereo) {
  std::vector<float> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    // Each mono sample is the mean of its frame's two channels, which Render writes alike.
    mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  }
  KeyDetector detector(kSampleRate);
  detector.Add(mono.data(), static_cast<int>(mono.size()));
  return detector.Finish();
}

QString Name(int key) { return KeyText(key, KeyNotation::Musical); }

// All 24 keys in three timbres: nearly all exactly, the rest at worst a neighbour on the wheel
// (a fifth away) or the relative key, which share most of their notes.
TEST(KeyDetection, FindsTheKeyOfChordsAndABassLineInEveryKey) {
  int exact = 0;
  int cases = 0;
  for (const drumsynth::Timbre timbre :
       {drumsynth::Timbre::Pad, drumsynth::Timbre::Piano, drumsynth::Timbre::Organ}) {
    for (int key = 1; key <= kKeyCount; ++key) {
      const int found = DetectKey(drumsynth::Render(Progression(key, timbre), kSampleRate));
      if (found != key) {
        std::printf("key %-4s timbre %d: found %s\n", qPrintable(Name(key)),
                    static_cast<int>(timbre), qPrintable(Name(found)));
      }
      EXPECT_TRUE(KeysCompatible(key, found))
          << qPrintable(Name(key)) << " " << qPrintable(Name(found));
      exact += found == key ? 1 : 0;
      ++cases;
    }
  }
  std::printf("keys found exactly: %d of %d\n", exact, cases);
  // With 24 keys in three timbres, 72 cases, 0.95 × 72 = 68.4, so at least 69 must be found
  // exactly.
  EXPECT_GE(exact, 0.95 * cases);
}

TEST(KeyDetection, TheAnalysisFindsTheKeyUnderTheDrums) {
  drumsynth::Song song = Progression(ParseKey("F#m").value(), drumsynth::Timbre::Piano);
  song.sections = {{{"x...x...x...x...", "....x.......x...", "..x...x...x...x.", ""}, 8}};
  song.bedLevel = 0.7;
  MemorySound sound(drumsynth::Render(song, kSampleRate), kSampleRate);
  // The stop callback never asks to stop, so the analysis runs to the end of the sound.
  const auto result = AnalyseSound(sound, [] { return false; });
  ASSERT_TRUE(result);
  EXPECT_EQ(Name(result->key), "F#m");
}

TEST(KeyDetection, SilenceAndDrumsAloneHaveNoKey) {
  // Twenty seconds of stereo silence: two floats a frame.
  EXPECT_EQ(DetectKey(std::vector<float>(2 * 20 * kSampleRate, 0.0f)), kNoKey);
  const drumsynth::Pattern drums{"x...x...x...x...", "....x.......x...", "oooooooooooooooo", ""};
  EXPECT_EQ(DetectKey(drumsynth::Render(drums, 128, 20, kSampleRate)), kNoKey);
}

}  // namespace
