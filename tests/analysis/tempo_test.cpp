#include "analysis/drumsynth.h"
#include "analysis/memorysound.h"
#include "analysis/songanalysis.h"
#include "analysis/tempodetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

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

// Songs as recorded: a held bass and pad bed under the drums, hits up to 10 ms early or late and
// a tempo wandering by 0.5 %, unless a case says otherwise.
struct RecordCase {
  const char* name;
  drumsynth::Song song;
};

constexpr int kRecordRate = 22050;
constexpr double kRecordSeconds = 24;
constexpr double kBed = 0.5;
constexpr double kHumanMs = 10;
constexpr double kDrift = 0.005;

// Whole bars of 4/4 lasting about `seconds`.
int Bars(double bpm, double seconds) {
  return static_cast<int>(std::lround(seconds * bpm / 60 / 4));
}

drumsynth::Song Recorded(const TempoCase& tempoCase) {
  return {tempoCase.bpm,
          {{tempoCase.pattern, Bars(tempoCase.bpm, kRecordSeconds)}},
          4,
          4,
          kHumanMs,
          kDrift,
          kBed};
}

// The same song under white noise of `noiseLevel`.
drumsynth::Song WithNoise(drumsynth::Song song, double noiseLevel) {
  song.noiseLevel = noiseLevel;
  return song;
}

const drumsynth::Pattern kNoDrums{};
//                                     1...2...3...4...
const drumsynth::Pattern kThinSnareRock{"x.......x.x.....", "....o.......o...", "x.x.x.x.x.x.x.x.",
                                        ""};
const drumsynth::Pattern kPopRock{"x.......x.x.....", "....x.......x...", "xoxoxoxoxoxoxoxo", ""};
const drumsynth::Pattern kHalfTime{"x...............", "........x.......", "x...x...x...x...", ""};
//                                 1..2..
const drumsynth::Pattern kSixEight{"x.....", "...x..", "xooxoo", ""};

std::vector<RecordCase> RecordCases() {
  std::vector<RecordCase> cases;
  for (const TempoCase& tempoCase : kTempoCases) {
    cases.push_back({tempoCase.style, Recorded(tempoCase)});
  }
  const TempoCase& house = kTempoCases[5];
  const TempoCase& rock = kTempoCases[3];
  cases.push_back(
      {"rock, thin snare", {128, {{kThinSnareRock, Bars(128, 24)}}, 4, 4, kHumanMs, kDrift, kBed}});
  cases.push_back({"pop-rock", {120, {{kPopRock, Bars(120, 24)}}, 4, 4, kHumanMs, kDrift, kBed}});
  cases.push_back({"half-time breakdown",
                   {126,
                    {{house.pattern, 8}, {kHalfTime, 4}, {house.pattern, 8}},
                    4,
                    4,
                    kHumanMs,
                    kDrift,
                    kBed}});
  cases.push_back(
      {"drumless intro", {122, {{kNoDrums, 8}, {rock.pattern, 8}}, 4, 4, kHumanMs, kDrift, kBed}});
  cases.push_back({"six-eight", {100, {{kSixEight, 20}}, 3, 2, kHumanMs, kDrift, kBed}});
  cases.push_back({"under noise", WithNoise(Recorded({"", 132, rock.pattern}), 0.3)});
  cases.push_back(
      {"chords, no drums", {93, {{kNoDrums, Bars(93, 24)}}, 4, 4, kHumanMs, kDrift, 1.0, true}});
  cases.push_back({"live, drifting 1.5 %",
                   {110, {{rock.pattern, Bars(110, 30)}}, 4, 4, kHumanMs, 0.015, kBed}});
  return cases;
}

TEST(TempoDetection, FindsTheTempoOfRecordedSongs) {
  for (const RecordCase& recordCase : RecordCases()) {
    MemorySound sound(drumsynth::Render(recordCase.song, kRecordRate), kRecordRate);
    const auto result = AnalyseSound(sound, [] { return false; });
    ASSERT_TRUE(result.has_value());
    std::printf("tempo %-22s expected %6.2f detected %7.3f\n", recordCase.name, recordCase.song.bpm,
                result->tempoBpm);
    EXPECT_NEAR(result->tempoBpm, recordCase.song.bpm, 0.5) << recordCase.name;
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

namespace {

TEST(TempoDetection, StoppingGivesUpTheBeatSearch) {
  const std::vector<float> stereo = drumsynth::Render(kTempoCases[5].pattern, 128, 10, 22050);
  std::vector<float> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = stereo[2 * i];
  }
  TempoDetector detector(22050);
  detector.Add(mono.data(), static_cast<int>(mono.size()));
  int asked = 0;
  EXPECT_EQ(detector.Finish([&asked] { return ++asked > 0; }).bpm, 0);
  EXPECT_GT(asked, 0);
}

}  // namespace
