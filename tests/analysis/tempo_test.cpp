#include "analysis/drumsynth.h"
#include "analysis/memorysound.h"
#include "analysis/songanalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

struct TempoCase {
  const char* style;
  double bpm;
  drumsynth::Pattern pattern;
};

// Each style at a tempo it is played at; the octave traps are the point: the slow hip-hop beats
// have hats at twice their tempo, the drum-and-bass breaks have half-tempo kicks, the house and
// techno beats have a kick on every beat and hats in between.
//                        1...2...3...4...
const TempoCase kTempoCases[] = {
    {"hip-hop", 80, {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""}},
    {"boom bap", 86, {"x......x..x.....", "....x.......x...", "o.o.o.o.o.o.o.o.", ""}},
    {"dembow", 95, {"x...x...x...x...", "...x..x....x..x.", "o.o.o.o.o.o.o.o.", ""}},
    {"rock", 100, {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""}},
    {"funk",
     112.5,
     {"x..x..x...x.....", "....x..o.o..x..o", "xoxoxoxoxoxoxoxo", "x.....x..x......"}},
    {"house",
     128,
     {"x...x...x...x...", "....x.......x...", "..x...x...x...x.", "..x...x...x...x."}},
    {"techno", 140, {"x...x...x...x...", "", "oooooooooooooooo", ""}},
    {"punk", 160, {"x.......x.......", "....x.......x...", "x...x...x...x...", ""}},
    {"drum and bass", 174, {"x.........x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", ""}},
    {"jungle", 180, {"x.........x..x..", "....x..o.o..x...", "x.x.x.x.x.x.x.x.", ""}},
};

constexpr int kSampleRate = 44100;
constexpr double kSeconds = 20;

TEST(TempoDetection, FindsEveryStylesTempoWithinHalfABpmAndNoOctaveError) {
  for (const TempoCase& tempoCase : kTempoCases) {
    MemorySound sound(drumsynth::Render(tempoCase.pattern, tempoCase.bpm, kSeconds, kSampleRate),
                      kSampleRate);
    const auto result = AnalyseSound(sound, [] { return false; });
    ASSERT_TRUE(result.has_value());
    std::printf("tempo %-14s expected %6.2f detected %7.3f\n", tempoCase.style, tempoCase.bpm,
                result->tempoBpm);
    EXPECT_NEAR(result->tempoBpm, tempoCase.bpm, 0.5) << tempoCase.style;
  }
}

TEST(TempoDetection, FirstBeatLiesOnTheGrid) {
  // The techno beat starts with its kick at 0: every beat is a whole number of periods from it.
  const TempoCase& techno = kTempoCases[6];
  MemorySound sound(drumsynth::Render(techno.pattern, techno.bpm, kSeconds, kSampleRate),
                    kSampleRate);
  const auto result = AnalyseSound(sound, [] { return false; });
  ASSERT_TRUE(result.has_value());
  const double periodSeconds = 60.0 / techno.bpm;
  const double offBeat = std::remainder(result->firstBeatSeconds, periodSeconds);
  EXPECT_LT(std::fabs(offBeat), 0.03) << result->firstBeatSeconds;
}

TEST(TempoDetection, SilenceAHeldToneAndShortSoundHaveNoTempo) {
  MemorySound silence(std::vector<float>(2 * 10 * kSampleRate, 0.0f), kSampleRate);
  EXPECT_EQ(AnalyseSound(silence, [] { return false; })->tempoBpm, 0);
  std::vector<float> tone(2 * 10 * kSampleRate);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i / 2)));
  }
  MemorySound heldTone(std::move(tone), kSampleRate);
  EXPECT_EQ(AnalyseSound(heldTone, [] { return false; })->tempoBpm, 0);
  MemorySound shortBeat(drumsynth::Render(kTempoCases[5].pattern, 128, 2, kSampleRate),
                        kSampleRate);
  EXPECT_EQ(AnalyseSound(shortBeat, [] { return false; })->tempoBpm, 0);
}

TEST(TempoDetection, StoppingDropsTheSong) {
  MemorySound sound(drumsynth::Render(kTempoCases[0].pattern, 80, kSeconds, kSampleRate),
                    kSampleRate);
  EXPECT_FALSE(AnalyseSound(sound, [] { return true; }).has_value());
}

}  // namespace
