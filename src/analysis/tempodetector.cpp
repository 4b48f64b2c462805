#include "analysis/tempodetector.h"

#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <optional>

namespace {

using Step = TempoDetector::Step;

// The beat tracker is tuned for an onset value every 512 samples at 44.1 kHz (~86 a second);
// other rates keep that time step.
constexpr double kStepsPerSecond = 44100.0 / 512.0;
// The first values of the onset function follow the silence before the first window.
constexpr std::size_t kLeadingStepsSkipped = 2;
// Less than this much sound holds too few beats to call a tempo.
constexpr double kShortestSeconds = 4.0;
// Below this Steadiness the sound has no beat to speak of.
constexpr double kSteadiestNoise = 1.5;
// The tempos a song's beat may have.
constexpr double kSlowestBpm = 60.0;
constexpr double kFastestBpm = 200.0;
// The bands whose onsets tell beats from the points between them: kicks and bass below
// kLowBandHz, snares and chords from there to kMidBandHz; hats and shakers lie above.
constexpr double kLowBandHz = 150;
constexpr double kMidBandHz = 2000;
// Tempos of dance music and most songs lie within an octave or so of kLikeliestBpm: what the
// sound leaves open between a tempo and its relations goes to the likelier one.
constexpr double kLikeliestBpm = 120;
constexpr double kPriorSpreadOctaves = 1.0;
// The faster of two tempos an octave apart is the beat when the kicks and snares halfway between
// the slower one's beats, weighed by the prior, carry at least this share of those on its beats.
constexpr double kDoubleEvidence = 0.6;
// Each slower beat and the point after it are compared where either carries a kick or snare
// (silence and hats alone say nothing), at this quantile of their strengths: most of the points
// between must carry one for the faster tempo, not the odd syncopated hit.
constexpr double kHalfBeatQuantile = 0.35;
// The (compressed) level of a frequency bin is taken of its magnitude at this gain, so that the
// rise of a kick's low bins stands well above that of a snare's noise.
constexpr double kBandGain = 0.02;
// The tracker holds its whole input and a few times as much besides: a long recording is followed
// in overlapping pieces of ~6 minutes, so that three hours need no more memory than six minutes.
constexpr std::size_t kTrackedSteps = std::size_t{1} << 15;
constexpr std::size_t kTrackOverlapSteps = 1024;
// The periodicity of the onsets at a tempo is taken at this many multiples of its period.
constexpr int kCombTeeth = 4;
// How far a beat at the ends of the tracker's may lie off its usual step.
constexpr double kIrregularBeat = 0.15;
// How long after a hit starts the onset function's peak says it does.
constexpr double kOnsetLagSeconds = 0.0;

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

bool Stopped(const std::function<bool()>& stopping) { return stopping && stopping(); }

// Some of the steps' series, each less its mean (a steady background adds nothing) and in units of
// its mean salience (so that a quiet band weighs as much as a loud one), summed.
class Salience {
public:
  Salience(const std::vector<Step>& steps, std::size_t first,
           std::initializer_list<float Step::*> bands)
      : steps_(steps), first_(first) {
    for (float Step::*band : bands) {
      double sum = 0;
      for (std::size_t i = first; i < steps.size(); ++i) {
        sum += steps[i].*band;
      }
      const double mean = sum / static_cast<double>(Size());
      double above = 0;
      for (std::size_t i = first; i < steps.size(); ++i) {
        above += std::max(0.0, steps[i].*band - mean);
      }
      const double scale = above > 0 ? above / static_cast<double>(Size()) : 1;
      bands_.push_back({band, mean, scale});
    }
  }

  std::size_t Size() const { return steps_.size() - first_; }
  double operator[](std::size_t i) const {
    double sum = 0;
    for (const Band& band : bands_) {
      sum += std::max(0.0, steps_[first_ + i].*band.member - band.mean) / band.scale;
    }
    return sum;
  }

private:
  struct Band {
    float Step::*member;
    double mean;
    double scale;
  };
  const std::vector<Step>& steps_;
  std::size_t first_;
  std::vector<Band> bands_;
};

// The strongest onset within a step of `position`.
double StrengthNear(const Salience& salience, double position) {
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(position));
  double strongest = 0;
  for (std::ptrdiff_t i = centre - 1; i <= centre + 1; ++i) {
    if (i >= 0 && i < static_cast<std::ptrdiff_t>(salience.Size())) {
      strongest = std::max(strongest, salience[static_cast<std::size_t>(i)]);
    }
  }
  return strongest;
}

// How alike the onsets are `lagSteps` apart (1 for a perfect repeat), the best of the lags
// within a step, so that a period between two steps counts whole.
double Periodicity(const Salience& salience, double lagSteps) {
  double energy = 0;
  for (std::size_t i = 0; i < salience.Size(); ++i) {
    energy += salience[i] * salience[i];
  }
  double best = 0;
  const auto centre = static_cast<std::size_t>(std::lround(lagSteps));
  for (std::size_t lag = centre - 1; lag <= centre + 1; ++lag) {
    double sum = 0;
    for (std::size_t i = 0; i + lag < salience.Size(); ++i) {
      sum += salience[i] * salience[i + lag];
    }
    best = std::max(best, energy > 0 ? sum / energy : 0);
  }
  return best;
}

// The onsets' periodicity at a period and its first multiples, as a comb filter sees it.
double CombStrength(const Salience& salience, double periodSteps) {
  double sum = 0;
  for (int tooth = 1; tooth <= kCombTeeth; ++tooth) {
    if (tooth * periodSteps + 1 < static_cast<double>(salience.Size())) {
      sum += Periodicity(salience, tooth * periodSteps);
    }
  }
  return sum / kCombTeeth;
}

double BpmOf(double periodSteps) { return 60.0 * kStepsPerSecond / periodSteps; }

double Prior(double bpm) {
  const double octaves = std::log2(bpm / kLikeliestBpm) / kPriorSpreadOctaves;
  return std::exp(-0.5 * octaves * octaves);
}

// The tracker's beats, as positions in steps, and times between them: a beat grid that follows
// the song as it speeds up and slows down.
class BeatClock {
public:
  // The tracker's first and last beats can lie off the rest, where it has onsets on one side
  // only: those whose step to the next differs by more than kIrregularBeat from the usual are
  // left out.
  explicit BeatClock(std::vector<double> beats) : beats_(std::move(beats)) {
    const double typical = Median(Intervals());
    const auto irregular = [typical](double interval) {
      return std::fabs(interval / typical - 1) > kIrregularBeat;
    };
    while (beats_.size() > 2 && irregular(beats_[1] - beats_[0])) {
      beats_.erase(beats_.begin());
    }
    while (beats_.size() > 2 && irregular(beats_.back() - beats_[beats_.size() - 2])) {
      beats_.pop_back();
    }
  }

  // Where beat `index` lies, a fraction of a beat lying that far on towards the next one.
  double PositionOf(double index) const {
    const auto whole = static_cast<std::size_t>(index);
    const double fraction = index - static_cast<double>(whole);
    if (whole + 1 >= beats_.size()) {
      return beats_.back();
    }
    return beats_[whole] + fraction * (beats_[whole + 1] - beats_[whole]);
  }
  double LastIndex() const { return static_cast<double>(beats_.size() - 1); }

  // The mean time between beats: a beat the tracker skipped counts as the beats it spans.
  double MeanPeriod() const {
    const std::vector<double> intervals = Intervals();
    const double typical = Median(intervals);
    double beats = 0;
    for (const double interval : intervals) {
      beats += std::max(1.0, std::round(interval / typical));
    }
    return (beats_.back() - beats_.front()) / beats;
  }
  std::size_t Count() const { return beats_.size(); }

private:
  std::vector<double> Intervals() const {
    std::vector<double> intervals(beats_.size() - 1);
    for (std::size_t i = 0; i + 1 < beats_.size(); ++i) {
      intervals[i] = beats_[i + 1] - beats_[i];
    }
    return intervals;
  }

  std::vector<double> beats_;
};

// A grid of beats laid over the tracker's: one every `beats` of its beats, from its beat `phase`.
struct Grid {
  double beats;
  double phase;
};

// The mean onset strength on the grid's points.
double GridStrength(const Salience& salience, const BeatClock& clock, const Grid& grid) {
  double sum = 0;
  int points = 0;
  for (double index = grid.phase; index <= clock.LastIndex(); index += grid.beats) {
    sum += StrengthNear(salience, clock.PositionOf(index));
    ++points;
  }
  return points > 0 ? sum / points : 0;
}

// The grid on its other half-phase when the kicks fall there, not on it.
Grid OnKicks(const Salience& low, const BeatClock& clock, const Grid& grid) {
  const Grid shifted{grid.beats, grid.phase + grid.beats / 2};
  return GridStrength(low, clock, shifted) > GridStrength(low, clock, grid) ? shifted : grid;
}

double Quantile(std::vector<double> values, double quantile) {
  const auto at = values.begin() +
                  static_cast<std::ptrdiff_t>(quantile * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

// Whether the grid's kicks and snares (`body`, in units of its mean) halfway between its beats
// make them beats themselves, the prior weighing the two tempos.
bool HalfBeatsAreBeats(const Salience& body, const BeatClock& clock, const Grid& grid,
                       double trackedPeriodSteps) {
  std::vector<double> onBeats;
  std::vector<double> between;
  for (double index = grid.phase; index + grid.beats / 2 <= clock.LastIndex();
       index += grid.beats) {
    const double on = StrengthNear(body, clock.PositionOf(index));
    const double half = StrengthNear(body, clock.PositionOf(index + grid.beats / 2));
    if (on + half > 1) {
      onBeats.push_back(on);
      between.push_back(half);
    }
  }
  if (onBeats.empty()) {
    return false;
  }
  const double on = Quantile(onBeats, kHalfBeatQuantile);
  const double half = Quantile(between, kHalfBeatQuantile);
  const double bpm = BpmOf(grid.beats * trackedPeriodSteps);
  return half > 0 && (on <= 0 || half / on * Prior(2 * bpm) / Prior(bpm) >= kDoubleEvidence);
}

// Between a tempo, its double and its half, the kicks and snares decide, not hats: the faster
// of two is the beat when enough of them fall halfway between the slower one's beats; the slower
// one's beats are put on its kicks.
Grid ChooseOctave(const Salience& low, const Salience& body, const BeatClock& clock, Grid grid,
                  double trackedPeriodSteps) {
  const auto bpmOf = [trackedPeriodSteps](double beats) {
    return BpmOf(beats * trackedPeriodSteps);
  };
  while (bpmOf(grid.beats / 2) <= kFastestBpm) {
    const Grid slower = OnKicks(low, clock, grid);
    if (!HalfBeatsAreBeats(body, clock, slower, trackedPeriodSteps)) {
      break;
    }
    grid = {grid.beats / 2, slower.phase};
  }
  while (bpmOf(grid.beats * 2) >= kSlowestBpm) {
    const Grid slower = OnKicks(low, clock, {grid.beats * 2, grid.phase});
    if (HalfBeatsAreBeats(body, clock, slower, trackedPeriodSteps)) {
      break;
    }
    grid = slower;
  }
  return grid;
}

// The tracker sometimes settles on two beats in three (or three in two): of its tempo and those
// two, the one at which the onsets of all bands repeat best, weighed by the prior, is the
// song's, on the phase where its beats are strongest.
Grid ChooseMeter(const std::vector<const Salience*>& bands, const Salience& onsets,
                 const BeatClock& clock, double trackedPeriodSteps) {
  double bestScore = -1;
  double bestBeats = 1;
  for (const double beats : {1.0, 1.5, 2.0 / 3.0}) {
    const double periodSteps = beats * trackedPeriodSteps;
    const double bpm = BpmOf(periodSteps);
    if (bpm < kSlowestBpm || bpm > kFastestBpm) {
      continue;
    }
    double comb = 0;
    for (const Salience* band : bands) {
      comb += CombStrength(*band, periodSteps);
    }
    const double score = comb * Prior(bpm);
    if (score > bestScore) {
      bestScore = score;
      bestBeats = beats;
    }
  }
  // A grid at a ratio of the tracker's meets its beats again after two or three of its own: the
  // phases in sixths of a tracked beat cover every way it can lie.
  Grid best{bestBeats, 0};
  double bestStrength = -1;
  for (double phase = 0; phase < bestBeats; phase += 1.0 / 6) {
    const double strength = GridStrength(onsets, clock, {bestBeats, phase});
    if (strength > bestStrength) {
      bestStrength = strength;
      best.phase = phase;
    }
  }
  return best;
}

// Where in the tracker's beats the song's beats lie (0, or a quarter, half or three quarters of
// a beat on, when the tracker followed an off-beat), and how much stronger the onsets there are
// than at the other three: about 1 for sound without a beat (a held tone, noise), where the
// tracker still follows something. The tracker's own beats are taken where their two neighbours
// put them: in noise the tracker picks the points it finds strongest, and those would stand out.
struct Steadiness {
  double offsetBeats = 0;
  double strength = 0;
};

Steadiness SteadinessOf(const Salience& salience, const BeatClock& clock) {
  // Medians, so that one loud onset (the sound starting) cannot make a beat.
  const auto medianAt = [&](double offset) {
    std::vector<double> strengths;
    for (double index = 1; index + 1 <= clock.LastIndex(); index += 1) {
      const double position = offset == 0
                                  ? (clock.PositionOf(index - 1) + clock.PositionOf(index + 1)) / 2
                                  : clock.PositionOf(index + offset);
      strengths.push_back(StrengthNear(salience, position));
    }
    return strengths.empty() ? 0 : Median(std::move(strengths));
  };
  double medians[4] = {};
  int best = 0;
  for (int quarter = 0; quarter < 4; ++quarter) {
    medians[quarter] = medianAt(quarter / 4.0);
    if (medians[quarter] > medians[best]) {
      best = quarter;
    }
  }
  const double others = (medians[0] + medians[1] + medians[2] + medians[3] - medians[best]) / 3;
  const double strength = others > 0 ? medians[best] / others : (medians[best] > 0 ? HUGE_VAL : 0);
  return {best / 4.0, strength};
}

// The beats the tracker follows through the onsets from step `first` on, in steps from there: at
// a tempo of its own choosing, or at `periodSteps` when that is above 0. Nothing when stopped.
std::optional<std::vector<double>> TrackBeats(const std::vector<Step>& steps, std::size_t first,
                                              double periodSteps, int sampleRate, int stepFrames,
                                              const std::function<bool()>& stopping) {
  std::vector<double> beats;
  const std::size_t count = steps.size() - first;
  std::size_t start = 0;
  for (;;) {
    if (Stopped(stopping)) {
      return std::nullopt;
    }
    // The last piece is a whole one, ending with the song.
    start = std::min(start, count > kTrackedSteps ? count - kTrackedSteps : 0);
    const std::size_t end = std::min(count, start + kTrackedSteps);
    std::vector<double> onsets(end - start);
    for (std::size_t i = start; i < end; ++i) {
      onsets[i - start] = steps[first + i].onset;
    }
    TempoTrackV2 tracker(static_cast<float>(sampleRate), static_cast<std::size_t>(stepFrames));
    // The tracker writes one period per onset value into room the caller makes.
    std::vector<double> periods(onsets.size(), periodSteps);
    if (periodSteps <= 0) {
      std::vector<double> tempi;
      tracker.calculateBeatPeriod(onsets, periods, tempi);
    }
    if (!(periods.front() > 0)) {
      return beats;  // too short for the tracker to find a period
    }
    std::vector<double> pieceBeats;
    tracker.calculateBeats(onsets, periods, pieceBeats);
    // Each piece's beats from half a beat past the last one kept to the middle of its overlap
    // with the next piece, where the tracker has onsets on both sides.
    const double keptUntil = beats.empty() ? -1 : beats.back() + periods.back() / 2;
    const double keepBefore = end == count ? HUGE_VAL : end - kTrackOverlapSteps / 2.0;
    for (const double beat : pieceBeats) {
      const double position = beat + static_cast<double>(start);
      if (position > keptUntil && position < keepBefore) {
        beats.push_back(position);
      }
    }
    if (end == count) {
      return beats;
    }
    start = end - kTrackOverlapSteps;
  }
}

// Where the onset function peaks near `position` (in steps from step `first`), between steps: the
// vertex of the parabola through the highest step within one of it and its two neighbours. The
// tracker puts its beats on whole steps; this finds them to a fraction of one.
double PeakNear(const std::vector<Step>& steps, std::size_t first, double position) {
  const auto onsetAt = [&](std::ptrdiff_t i) {
    const auto at = static_cast<std::ptrdiff_t>(first) + i;
    return at >= 0 && at < static_cast<std::ptrdiff_t>(steps.size())
               ? static_cast<double>(steps[static_cast<std::size_t>(at)].onset)
               : 0.0;
  };
  auto peak = static_cast<std::ptrdiff_t>(std::lround(position));
  for (std::ptrdiff_t i = peak - 1; i <= peak + 1; i += 2) {
    if (onsetAt(i) > onsetAt(peak)) {
      peak = i;
    }
  }
  const double before = onsetAt(peak - 1);
  const double at = onsetAt(peak);
  const double after = onsetAt(peak + 1);
  const double curvature = before - 2 * at + after;
  if (!(curvature < 0) || at < before || at < after) {
    return static_cast<double>(peak);
  }
  return static_cast<double>(peak) + 0.5 * (before - after) / curvature;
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
  const double binHz = static_cast<double>(sampleRate) / (2 * stepFrames_);
  lowBins_ = std::max(1, static_cast<int>(kLowBandHz / binHz));
  midBins_ = std::min(stepFrames_, std::max(lowBins_ + 1, static_cast<int>(kMidBandHz / binHz)));
  previousLevels_.assign(static_cast<std::size_t>(midBins_ + 1), 0.0);
}

TempoDetector::~TempoDetector() = default;

// The rise of each bin's (compressed) level since the last window, summed over each band: a
// held bass or chord adds nothing, a kick or snare over it as much as without it.
void TempoDetector::AddBandOnsets(float onset) {
  const double* magnitudes = detection_->getSpectrumMagnitude();
  double low = 0;
  double mid = 0;
  for (int bin = 1; bin <= midBins_; ++bin) {
    const double level = std::log1p(kBandGain * magnitudes[bin]);
    const double rise = std::max(0.0, level - previousLevels_[static_cast<std::size_t>(bin)]);
    previousLevels_[static_cast<std::size_t>(bin)] = level;
    (bin <= lowBins_ ? low : mid) += rise;
  }
  steps_.push_back({onset, static_cast<float>(low), static_cast<float>(mid)});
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
      AddBandOnsets(static_cast<float>(detection_->processTimeDomain(frame_.data())));
      // Windows overlap by half: the second half starts the next one.
      std::copy(frame_.begin() + stepFrames_, frame_.end(), frame_.begin());
      filled_ = stepFrames_;
    }
  }
}

std::vector<double> TempoDetector::Finish(const std::function<bool()>& stopping) {
  const double stepSeconds = static_cast<double>(stepFrames_) / sampleRate_;
  if (static_cast<double>(steps_.size()) * stepSeconds < kShortestSeconds) {
    return {};
  }
  const std::size_t first = kLeadingStepsSkipped;
  if (!std::any_of(steps_.begin() + first, steps_.end(),
                   [](const Step& step) { return step.onset > 0; })) {
    return {};
  }
  const auto tracked = TrackBeats(steps_, first, 0, sampleRate_, stepFrames_, stopping);
  if (!tracked || tracked->size() < 4) {
    return {};
  }
  const BeatClock clock(*tracked);
  const double trackedPeriodSteps = clock.MeanPeriod();

  const Salience onsets(steps_, first, {&Step::onset});
  const Salience low(steps_, first, {&Step::low});
  const Salience mid(steps_, first, {&Step::mid});
  const Salience body(steps_, first, {&Step::low, &Step::mid});
  Grid grid = ChooseMeter({&onsets, &low, &mid}, onsets, clock, trackedPeriodSteps);
  if (Stopped(stopping)) {
    return {};
  }
  grid = ChooseOctave(low, body, clock, grid, trackedPeriodSteps);

  const auto beats = TrackBeats(steps_, first, grid.beats * trackedPeriodSteps, sampleRate_,
                                stepFrames_, stopping);
  if (!beats || beats->size() < 4) {
    return {};
  }
  const BeatClock final(*beats);
  if (SteadinessOf(onsets, final).strength < kSteadiestNoise) {
    return {};
  }
  // The beats lie where the kicks and snares are, not where hats and shakers fill in between.
  const double offsetBeats = SteadinessOf(body, final).offsetBeats;
  std::vector<double> seconds;
  for (double index = offsetBeats; index <= final.LastIndex(); index += 1) {
    const double position = PeakNear(steps_, first, final.PositionOf(index));
    seconds.push_back((position + kLeadingStepsSkipped) * stepSeconds + kOnsetLagSeconds);
  }
  return seconds;
}
