#include "analysis/tempodetector.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// The beat tracker is tuned for an onset value every 512 samples at 44.1 kHz (~86 a second);
// other rates keep that time step.
constexpr double kStepsPerSecond = 44100.0 / 512.0;
// The first values of the onset function follow the silence before the first window.
constexpr std::size_t kLeadingStepsSkipped = 2;
// Less than this much sound holds too few beats to call a tempo.
constexpr double kShortestSeconds = 4.0;
// Points halfway between beats carrying at least this share of the beats' onset strength are
// beats themselves; with less they are the half-beats of hats and shakers.
constexpr double kDoubleEvidence = 0.55;
// Below this Steadiness the sound has no beat to speak of.
constexpr double kSteadiestNoise = 1.5;
// The tempos a song's beat may have.
constexpr double kSlowestBpm = 60.0;
constexpr double kFastestBpm = 200.0;
// Refining the period: how far from the tracker's period to look, in how fine steps, and into
// how many phase bins one period is folded.
constexpr double kRefineSpan = 0.03;
constexpr double kCoarseRefineStep = 0.001;
constexpr double kFineRefineStep = 0.0001;
constexpr int kPhaseBins = 64;
constexpr double kLowBandHz = 150;

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The onsets above their mean, so that a steady background adds nothing to any grid.
std::vector<double> Salience(const std::vector<double>& onsets) {
  const double mean =
      std::accumulate(onsets.begin(), onsets.end(), 0.0) / static_cast<double>(onsets.size());
  std::vector<double> salience(onsets.size());
  std::transform(onsets.begin(), onsets.end(), salience.begin(),
                 [mean](double v) { return std::max(0.0, v - mean); });
  return salience;
}

// The strongest onset within a step of `position`.
double StrengthNear(const std::vector<double>& salience, double position) {
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(position));
  double strongest = 0;
  for (std::ptrdiff_t i = centre - 1; i <= centre + 1; ++i) {
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(salience.size())) {
      strongest = std::max(strongest, salience[static_cast<std::size_t>(i)]);
    }
  }
  return strongest;
}

// The strengths of the points phase + k × period, for every k inside the song.
std::vector<double> GridStrengths(const std::vector<double>& salience, double periodSteps,
                                  double phaseSteps) {
  std::vector<double> strengths;
  for (double at = phaseSteps; at < static_cast<double>(salience.size()); at += periodSteps) {
    strengths.push_back(StrengthNear(salience, at));
  }
  return strengths;
}

double GridStrength(const std::vector<double>& salience, double periodSteps, double phaseSteps) {
  const std::vector<double> strengths = GridStrengths(salience, periodSteps, phaseSteps);
  return strengths.empty() ? 0
                           : std::accumulate(strengths.begin(), strengths.end(), 0.0) /
                                 static_cast<double>(strengths.size());
}

double BpmOf(double periodSteps, double stepFrames, int sampleRate) {
  return 60.0 * sampleRate / (periodSteps * stepFrames);
}

struct Grid {
  double periodSteps;
  double phaseSteps;
};

// How strongly the onsets line up when folded at `periodSteps`: the fullest phase bin and where
// it lies.
Grid FoldAt(const std::vector<double>& onsets, double periodSteps, double& fullest) {
  double bins[kPhaseBins] = {};
  const double binsPerStep = kPhaseBins / periodSteps;
  double at = 0;  // the phase bin of step i, kept below kPhaseBins
  for (const double onset : onsets) {
    bins[static_cast<int>(at) % kPhaseBins] += onset;
    at += binsPerStep;
    if (at >= kPhaseBins) {
      at -= kPhaseBins;
    }
  }
  int best = 0;
  fullest = 0;
  for (int bin = 0; bin < kPhaseBins; ++bin) {
    // Neighbouring bins together, so that an onset split between two bins counts whole.
    const double both = bins[bin] + bins[(bin + 1) % kPhaseBins];
    if (both > fullest) {
      fullest = both;
      best = bin;
    }
  }
  return {periodSteps, (best + 1.0) / kPhaseBins * periodSteps};
}

// The period near `roughSteps` at which the onsets of the whole song line up best: the tracker's
// beats fall on whole steps, which alone would leave the tempo a few tenths of a BPM off.
Grid Refine(const std::vector<double>& onsets, double roughSteps) {
  // Coarse steps over the whole span, then fine ones around the best of them.
  Grid best{roughSteps, 0};
  double bestFullness = -1;
  const auto search = [&](double centreSteps, double span, double step) {
    for (double factor = 1 - span; factor <= 1 + span; factor += step) {
      double fullness = 0;
      const Grid grid = FoldAt(onsets, centreSteps * factor, fullness);
      if (fullness > bestFullness) {
        bestFullness = fullness;
        best = grid;
      }
    }
  };
  search(roughSteps, kRefineSpan, kCoarseRefineStep);
  search(best.periodSteps, kCoarseRefineStep, kFineRefineStep);
  return best;
}

// The grid moved by half its period when its beats are stronger there.
Grid StrongestPhase(const std::vector<double>& salience, const Grid& grid) {
  const double shifted = grid.phaseSteps + grid.periodSteps / 2;
  return GridStrength(salience, grid.periodSteps, shifted) >
                 GridStrength(salience, grid.periodSteps, grid.phaseSteps)
             ? Grid{grid.periodSteps, shifted}
             : grid;
}

// The onset strength halfway between the grid's beats against that on them.
double HalfBeatEvidence(const std::vector<double>& salience, double periodSteps,
                        double phaseSteps) {
  const double onBeats = GridStrength(salience, periodSteps, phaseSteps);
  const double between = GridStrength(salience, periodSteps, phaseSteps + periodSteps / 2);
  return onBeats > 0 ? between / onBeats : 0;
}

// The grid `factor` times as fast as `grid`, refined, and on its strongest phase.
Grid Retimed(const std::vector<double>& onsets, const std::vector<double>& salience,
             const Grid& grid, double factor) {
  Grid retimed = Refine(onsets, grid.periodSteps / factor);
  return StrongestPhase(salience, retimed);
}

// The tracker sometimes settles on two beats in three (or three in two): of the tempo and those
// two, the one whose beats carry the strongest onsets on average is the song's. A grid at a
// wrong ratio falls on the song's weak places as often as on its strong ones.
Grid ChooseMeter(const std::vector<double>& onsets, const std::vector<double>& salience,
                 const Grid& grid) {
  Grid best = grid;
  double bestStrength = GridStrength(salience, grid.periodSteps, grid.phaseSteps);
  for (const double factor : {1.5, 2.0 / 3.0}) {
    const Grid other = Retimed(onsets, salience, grid, factor);
    const double strength = GridStrength(salience, other.periodSteps, other.phaseSteps);
    if (strength > bestStrength) {
      best = other;
      bestStrength = strength;
    }
  }
  return best;
}

// How much stronger the onsets on the beats are than those a quarter, a half and three quarters
// of a beat away: about 1 for sound without a beat (a held tone, noise), where the tracker still
// names some tempo.
double Steadiness(const std::vector<double>& salience, const Grid& grid) {
  // Medians, so that one loud onset (the sound starting) cannot make a beat.
  const auto medianAt = [&](double beats) {
    std::vector<double> strengths =
        GridStrengths(salience, grid.periodSteps, grid.phaseSteps + beats * grid.periodSteps);
    return strengths.empty() ? 0 : Median(std::move(strengths));
  };
  const double between = (medianAt(0.25) + medianAt(0.5) + medianAt(0.75)) / 3;
  const double onBeats = medianAt(0);
  return between > 0 ? onBeats / between : (onBeats > 0 ? HUGE_VAL : 0);
}

// Between a tempo, its double and its half, the low band's onsets decide (kicks, snares' bodies
// and bass, not hats): the faster of two grids is the beat when the points it adds between the
// slower grid's beats carry at least kDoubleEvidence of their strength.
Grid ChooseOctave(const std::vector<double>& lowSalience, Grid grid, double stepFrames,
                  int sampleRate) {
  while (BpmOf(grid.periodSteps / 2, stepFrames, sampleRate) <= kFastestBpm) {
    const Grid onBeats = StrongestPhase(lowSalience, grid);
    if (HalfBeatEvidence(lowSalience, onBeats.periodSteps, onBeats.phaseSteps) < kDoubleEvidence) {
      break;
    }
    grid.periodSteps /= 2;
  }
  while (BpmOf(grid.periodSteps * 2, stepFrames, sampleRate) >= kSlowestBpm) {
    const Grid slower = StrongestPhase(lowSalience, {grid.periodSteps * 2, grid.phaseSteps});
    if (HalfBeatEvidence(lowSalience, slower.periodSteps, slower.phaseSteps) >= kDoubleEvidence) {
      break;
    }
    grid = slower;
  }
  return grid;
}

}  // namespace

TempoDetector::TempoDetector(int sampleRate)
    : sampleRate_(sampleRate),
      stepFrames_(std::max(1, static_cast<int>(std::lround(sampleRate / kStepsPerSecond)))) {
  DFConfig config{};
  config.stepSize = static_cast<unsigned>(stepFrames_);
  config.frameLength = static_cast<unsigned>(2 * stepFrames_);
  config.DFType = DF_COMPLEXSD;
  config.dbRise = 3;
  config.adaptiveWhitening = false;
  config.whiteningRelaxCoeff = -1;
  config.whiteningFloor = -1;
  detection_ = std::make_unique<DetectionFunction>(config);
  frame_.assign(static_cast<std::size_t>(2 * stepFrames_), 0.0);
  lowPassCoefficient_ = 1 - std::exp(-2 * 3.141592653589793 * kLowBandHz / sampleRate);
}

TempoDetector::~TempoDetector() = default;

double TempoDetector::LowBandFlux(const double* samples, int count) {
  double energy = 0;
  for (int i = 0; i < count; ++i) {
    lowPassed_ += lowPassCoefficient_ * (samples[i] - lowPassed_);
    energy += lowPassed_ * lowPassed_;
  }
  const double level = std::log1p(1000 * energy / count);
  const double flux = std::max(0.0, level - lowLevel_);
  lowLevel_ = level;
  return flux;
}

void TempoDetector::Add(const float* samples, int count) {
  const int frameLength = 2 * stepFrames_;
  while (count > 0) {
    const int taken = std::min(count, frameLength - filled_);
    std::copy(samples, samples + taken, frame_.begin() + filled_);
    filled_ += taken;
    samples += taken;
    count -= taken;
    if (filled_ == frameLength) {
      onsets_.push_back(detection_->processTimeDomain(frame_.data()));
      lowOnsets_.push_back(LowBandFlux(frame_.data() + stepFrames_, stepFrames_));
      // Windows overlap by half: the second half starts the next one.
      std::copy(frame_.begin() + stepFrames_, frame_.end(), frame_.begin());
      filled_ = stepFrames_;
    }
  }
}

TempoEstimate TempoDetector::Finish() {
  const double stepSeconds = static_cast<double>(stepFrames_) / sampleRate_;
  if (static_cast<double>(onsets_.size()) * stepSeconds < kShortestSeconds) {
    return {};
  }
  const std::vector<double> onsets(onsets_.begin() + kLeadingStepsSkipped, onsets_.end());
  if (!(*std::max_element(onsets.begin(), onsets.end()) > 0)) {
    return {};
  }

  TempoTrackV2 tracker(static_cast<float>(sampleRate_), static_cast<std::size_t>(stepFrames_));
  // The tracker writes one period per onset value into room the caller makes.
  std::vector<double> beatPeriods(onsets.size(), 0.0);
  std::vector<double> tempi;
  tracker.calculateBeatPeriod(onsets, beatPeriods, tempi);
  std::vector<double> beats;
  tracker.calculateBeats(onsets, beatPeriods, beats);
  if (beats.size() < 4) {
    return {};
  }
  std::vector<double> intervals(beats.size() - 1);
  std::adjacent_difference(beats.begin() + 1, beats.end(), intervals.begin());
  intervals.front() = beats[1] - beats[0];
  const double roughSteps = Median(intervals);
  if (roughSteps <= 0) {
    return {};
  }

  const std::vector<double> salience = Salience(onsets);
  const std::vector<double> lowSalience =
      Salience(std::vector<double>(lowOnsets_.begin() + kLeadingStepsSkipped, lowOnsets_.end()));
  Grid grid = ChooseMeter(onsets, salience, StrongestPhase(salience, Refine(onsets, roughSteps)));
  grid = ChooseOctave(lowSalience, grid, stepFrames_, sampleRate_);
  if (Steadiness(salience, grid) < kSteadiestNoise) {
    return {};
  }
  const double bpm = BpmOf(grid.periodSteps, stepFrames_, sampleRate_);
  const double firstBeatSteps = std::fmod(grid.phaseSteps, grid.periodSteps);
  return {bpm, (firstBeatSteps + kLeadingStepsSkipped) * stepSeconds};
}
