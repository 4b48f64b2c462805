#include "analysis/beatgridfit.h"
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
// A steady beat played exactly in time: one tempo, right to a hundredth of a BPM, and its first
// beat within 5 ms.
constexpr double kSteadyBpmError = 0.01;
constexpr double kFirstBeatError = 0.005;

AnalysisResult Analyse(std::vector<float> stereo, int sampleRate) {
  MemorySound sound(std::move(stereo), sampleRate);
  const auto result = AnalyseSound(sound, [] { return false; });
  EXPECT_TRUE(result.has_value());
  return result.value_or(AnalysisResult{});
}

TEST(TempoDetection, FindsEveryStylesSteadyGridWithNoOctaveError) {
  for (const TempoCase& tempoCase : kTempoCases) {
    const AnalysisResult result = Analyse(
        drumsynth::Render(tempoCase.pattern, tempoCase.bpm, kSeconds, kSampleRate), kSampleRate);
    // Every beat is a whole number of periods from the first kick, at 0.
    const double offBeat = std::remainder(result.firstBeatSeconds, 60 / tempoCase.bpm);
    std::printf("tempo %-14s expected %6.2f detected %8.4f first beat off by %5.1f ms\n",
                tempoCase.style, tempoCase.bpm, result.tempoBpm, 1000 * offBeat);
    EXPECT_NEAR(result.tempoBpm, tempoCase.bpm, kSteadyBpmError) << tempoCase.style;
    EXPECT_NEAR(offBeat, 0, kFirstBeatError) << tempoCase.style;
    EXPECT_TRUE(result.grid.Steady()) << tempoCase.style;
    EXPECT_EQ(result.grid.bpm, result.tempoBpm);
    EXPECT_EQ(FirstBeatSeconds(result.grid), result.firstBeatSeconds);
  }
}

// Songs as recorded: a held bass and pad bed under the drums, hits up to 10 ms early or late and
// a tempo wandering by 0.5 % once over the song, unless a case says otherwise.
constexpr int kRecordRate = 22050;
constexpr double kRecordSeconds = 24;

drumsynth::Song Recorded(double bpm, std::vector<drumsynth::Section> sections) {
  drumsynth::Song song;
  song.bpm = bpm;
  song.sections = std::move(sections);
  song.humanMs = 10;
  song.drift = 0.005;
  song.bedLevel = 0.5;
  return song;
}

// Whole bars of 4/4 lasting about `seconds`.
int Bars(double bpm, double seconds) {
  return static_cast<int>(std::lround(seconds * bpm / 60 / 4));
}

drumsynth::Song Recorded(const TempoCase& tempoCase) {
  return Recorded(tempoCase.bpm, {{tempoCase.pattern, Bars(tempoCase.bpm, kRecordSeconds)}});
}

int BeatCount(const drumsynth::Song& song) {
  int bars = 0;
  for (const drumsynth::Section& section : song.sections) {
    bars += section.bars;
  }
  return bars * song.beatsPerBar;
}

// The steady grid that fits the song's beats best (least squares): its tempo and the time of its
// beat 0. A band drifting without a click is ahead of it at the ends and behind in the middle.
struct Line {
  double bpm;
  double startSeconds;
};
Line BestGrid(const drumsynth::Song& song) {
  const int count = BeatCount(song);
  double sumN = 0;
  double sumT = 0;
  double sumNN = 0;
  double sumNT = 0;
  for (int beat = 0; beat < count; ++beat) {
    const double seconds = drumsynth::BeatSeconds(song, beat);
    sumN += beat;
    sumT += seconds;
    sumNN += static_cast<double>(beat) * beat;
    sumNT += beat * seconds;
  }
  const double slope = (count * sumNT - sumN * sumT) / (count * sumNN - sumN * sumN);
  return {60 / slope, (sumT - slope * sumN) / count};
}

struct RecordCase {
  const char* name;
  drumsynth::Song song;
  // Played by hand over 24 s, a grid is good to a few hundredths of a BPM, its first beat to a
  // few ms: the hits are up to 10 ms off, and a long song evens that out where a short one
  // cannot.
  double bpmError = 0.06;
  double firstBeatError = 0.008;
};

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
  const TempoCase& hipHop = kTempoCases[0];
  const TempoCase& rock = kTempoCases[3];
  const TempoCase& house = kTempoCases[5];
  const TempoCase& drumAndBass = kTempoCases[8];
  cases.push_back({"rock, thin snare", Recorded(128, {{kThinSnareRock, Bars(128, 24)}})});
  cases.push_back({"pop-rock", Recorded(120, {{kPopRock, Bars(120, 24)}})});
  cases.push_back({"half-time breakdown",
                   Recorded(126, {{house.pattern, 8}, {kHalfTime, 4}, {house.pattern, 8}})});
  // The tracker follows the pads' soft onsets through the intro, a little late, and those beats
  // count in the fit as much as the drums'.
  cases.push_back(
      {"drumless intro", Recorded(122, {{kNoDrums, 8}, {rock.pattern, 8}}), 0.1, 0.025});
  drumsynth::Song sixEight = Recorded(100, {{kSixEight, 20}});
  sixEight.stepsPerBeat = 3;
  sixEight.beatsPerBar = 2;
  cases.push_back({"six-eight", sixEight});
  drumsynth::Song noisy = Recorded(132, {{rock.pattern, Bars(132, 24)}});
  noisy.noiseLevel = 0.3;
  cases.push_back({"under noise", noisy});
  drumsynth::Song chords = Recorded(93, {{kNoDrums, Bars(93, 24)}});
  chords.bedLevel = 1;
  chords.bassOnEveryBeat = true;
  cases.push_back({"chords, no drums", chords});
  // Cases the octave rule was not tuned on.
  cases.push_back(
      {"drum and bass, half-time break",
       Recorded(172, {{drumAndBass.pattern, 8}, {kHalfTime, 4}, {drumAndBass.pattern, 8}})});
  cases.push_back({"hip-hop after a drumless intro",
                   Recorded(84, {{kNoDrums, 4}, {hipHop.pattern, 8}}), 0.1, 0.025});
  drumsynth::Song swing = Recorded(96, {{rock.pattern, Bars(96, 24)}});
  swing.swing = 1.0 / 3;
  cases.push_back({"swung sixteenths", swing});
  return cases;
}

TEST(TempoDetection, FitsOneSteadyGridToRecordedSongs) {
  for (const RecordCase& recordCase : RecordCases()) {
    const AnalysisResult result =
        Analyse(drumsynth::Render(recordCase.song, kRecordRate), kRecordRate);
    const Line best = BestGrid(recordCase.song);
    const double offBeat =
        std::remainder(result.firstBeatSeconds - best.startSeconds, 60 / best.bpm);
    std::printf("tempo %-31s best %8.3f detected %8.3f first beat off by %5.1f ms\n",
                recordCase.name, best.bpm, result.tempoBpm, 1000 * offBeat);
    EXPECT_NEAR(result.tempoBpm, best.bpm, recordCase.bpmError) << recordCase.name;
    EXPECT_NEAR(offBeat, 0, recordCase.firstBeatError) << recordCase.name;
    EXPECT_TRUE(result.grid.Steady()) << recordCase.name;
  }
}

TEST(TempoDetection, FollowsTheBeatsOfABandWhoseTempoMoves) {
  // Drifting by 1.5 % once over 30 s puts the beats up to 0.13 of a beat off any steady grid.
  drumsynth::Song live = Recorded(110, {{kTempoCases[3].pattern, Bars(110, 30)}});
  live.drift = 0.015;
  const AnalysisResult result = Analyse(drumsynth::Render(live, kRecordRate), kRecordRate);
  ASSERT_TRUE(result.grid.Valid());
  ASSERT_FALSE(result.grid.Steady());
  EXPECT_NEAR(result.tempoBpm, live.bpm, 0.5);
  EXPECT_EQ(result.tempoBpm, result.grid.bpm);
  // Every beat within the hits' 10 ms and a little; the first, which the tracker does not hear
  // (nothing comes before it), is put a mean beat before the second.
  for (int beat = 0; beat < BeatCount(live); ++beat) {
    const double seconds = drumsynth::BeatSeconds(live, beat);
    EXPECT_NEAR(result.grid.NearestBeat(seconds), seconds, 0.025) << beat;
  }
}

// The bars of steady songs of 70 to 180 BPM, each with a bass and chords changing on the bar and
// a kick stronger on the bar's first beat than on the others, from the first bar and after a
// pickup of one to three beats of drums.
TEST(TempoDetection, FindsWhereTheBarsStart) {
  std::vector<TempoCase> styles(std::begin(kTempoCases), std::end(kTempoCases));
  styles.push_back(
      {"slow jam", 70, {"x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", ""}});
  int right = 0;
  int cases = 0;
  for (const TempoCase& style : styles) {
    drumsynth::Pattern accented = style.pattern;
    for (char& hit : accented.kick) {
      hit = hit == 'x' ? 'o' : hit;
    }
    accented.kick[0] = 'x';
    for (const int leadInBeats : {0, 1 + cases / 2 % 3}) {
      drumsynth::Song song = Recorded(style.bpm, {{accented, Bars(style.bpm, 20)}});
      song.drift = 0;
      song.leadInBeats = leadInBeats;
      const AnalysisResult result = Analyse(drumsynth::Render(song, kRecordRate), kRecordRate);
      const double firstBar = drumsynth::BeatSeconds(song, 0);
      const auto beat = static_cast<std::int64_t>(std::lround(result.grid.BeatPosition(firstBar)));
      const bool found =
          result.grid.Valid() && result.grid.IsDownbeat(beat) &&
          std::fabs(result.grid.BeatTime(static_cast<double>(beat)) - firstBar) < 0.02;
      std::printf("bars %-14s %6.1f BPM lead-in %d: first bar %.3f s, found %.3f s%s\n",
                  style.style, style.bpm, leadInBeats, firstBar, FirstDownbeatSeconds(result.grid),
                  found ? "" : "  WRONG");
      right += found ? 1 : 0;
      ++cases;
    }
  }
  EXPECT_GE(right, 0.95 * cases) << right << " of " << cases;
}

TEST(TempoDetection, SilenceAHeldToneAndShortSoundHaveNoGrid) {
  const AnalysisResult silence =
      Analyse(std::vector<float>(2 * 10 * kSampleRate, 0.0f), kSampleRate);
  EXPECT_EQ(silence.tempoBpm, 0);
  EXPECT_FALSE(silence.grid.Valid());
  std::vector<float> tone(2 * 10 * kSampleRate);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i / 2)));
  }
  EXPECT_EQ(Analyse(std::move(tone), kSampleRate).tempoBpm, 0);
  const AnalysisResult shortBeat =
      Analyse(drumsynth::Render(kTempoCases[5].pattern, 128, 2, kSampleRate), kSampleRate);
  EXPECT_EQ(shortBeat.tempoBpm, 0);
  EXPECT_EQ(shortBeat.firstBeatSeconds, 0);
  EXPECT_FALSE(shortBeat.grid.Valid());
}

TEST(TempoDetection, StoppingDropsTheSong) {
  MemorySound sound(drumsynth::Render(kTempoCases[0].pattern, 80, kSeconds, kSampleRate),
                    kSampleRate);
  EXPECT_FALSE(AnalyseSound(sound, [] { return true; }).has_value());
}

TEST(TempoDetection, StoppingGivesUpTheBeatSearch) {
  const std::vector<float> stereo = drumsynth::Render(kTempoCases[5].pattern, 128, 10, 22050);
  std::vector<float> mono(stereo.size() / 2);
  for (std::size_t i = 0; i < mono.size(); ++i) {
    mono[i] = stereo[2 * i];
  }
  TempoDetector detector(22050);
  detector.Add(mono.data(), static_cast<int>(mono.size()));
  int asked = 0;
  EXPECT_TRUE(detector.Finish([&asked] { return ++asked > 0; }).empty());
  EXPECT_GT(asked, 0);
}

}  // namespace
