#include "analysis/beatgridfit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Fewer beats than this make no grid.
constexpr std::size_t kFewestBeats = 4;
// A beat is left out of the fit when it lies further from it than this many robust standard
// deviations of all the beats, or this share of a beat, whichever is more.
constexpr double kOutlierDeviations = 3.5;
constexpr double kOutlierLeastBeats = 0.05;
constexpr int kFitRounds = 4;
// The stray of a grid is judged on the median of this many beats around each, so that one beat
// the tracker put off the others does not make a steady song a list.
constexpr std::size_t kStrayWindow = 7;
// Median absolute deviation to standard deviation, for normally spread values.
constexpr double kMadToDeviation = 1.4826;

double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The number of each beat counted from the first, a beat the tracker skipped counting as the
// beats it spans.
std::vector<double> BeatNumbers(const std::vector<double>& seconds) {
  std::vector<double> intervals(seconds.size() - 1);
  for (std::size_t i = 0; i + 1 < seconds.size(); ++i) {
    intervals[i] = seconds[i + 1] - seconds[i];
  }
  const double typical = Median(intervals);
  std::vector<double> numbers(seconds.size(), 0.0);
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    numbers[i] = numbers[i - 1] + std::max(1.0, std::round(intervals[i - 1] / typical));
  }
  return numbers;
}

struct Line {
  double start = 0;  // the time of beat number 0
  double beatSeconds = 0;
};

// Least squares of time against number over the beats `used` marks.
Line FitLine(const std::vector<double>& numbers, const std::vector<double>& seconds,
             const std::vector<bool>& used) {
  double count = 0;
  double sumN = 0;
  double sumT = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (used[i]) {
      count += 1;
      sumN += numbers[i];
      sumT += seconds[i];
    }
  }
  const double meanN = sumN / count;
  const double meanT = sumT / count;
  double covariance = 0;
  double variance = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (used[i]) {
      covariance += (numbers[i] - meanN) * (seconds[i] - meanT);
      variance += (numbers[i] - meanN) * (numbers[i] - meanN);
    }
  }
  const double slope = covariance / variance;
  return {meanT - slope * meanN, slope};
}

std::vector<double> Residuals(const Line& line, const std::vector<double>& numbers,
                              const std::vector<double>& seconds) {
  std::vector<double> residuals(numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    residuals[i] = seconds[i] - (line.start + line.beatSeconds * numbers[i]);
  }
  return residuals;
}

// The line through all beats but the few far off it: fitted again without them until the beats
// left out no longer change.
Line RobustLine(const std::vector<double>& numbers, const std::vector<double>& seconds) {
  std::vector<bool> used(numbers.size(), true);
  Line line = FitLine(numbers, seconds, used);
  for (int round = 0; round < kFitRounds; ++round) {
    const std::vector<double> residuals = Residuals(line, numbers, seconds);
    std::vector<double> absolute(residuals.size());
    std::transform(residuals.begin(), residuals.end(), absolute.begin(),
                   [](double residual) { return std::fabs(residual); });
    const double limit = std::max(kOutlierDeviations * kMadToDeviation * Median(absolute),
                                  kOutlierLeastBeats * line.beatSeconds);
    std::vector<bool> within(numbers.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      within[i] = absolute[i] <= limit;
      kept += within[i] ? 1 : 0;
    }
    if (within == used || kept < kFewestBeats) {
      break;
    }
    used = std::move(within);
    line = FitLine(numbers, seconds, used);
  }
  return line;
}

// Whether the beats stray from the line by more than kStrayBeats somewhere, judged on the
// median of a few beats around each.
bool Strays(const Line& line, const std::vector<double>& numbers,
            const std::vector<double>& seconds) {
  const std::vector<double> residuals = Residuals(line, numbers, seconds);
  if (residuals.size() < kStrayWindow) {
    return false;
  }
  for (std::size_t i = 0; i + kStrayWindow <= residuals.size(); ++i) {
    const std::vector<double> window(
        residuals.begin() + static_cast<std::ptrdiff_t>(i),
        residuals.begin() + static_cast<std::ptrdiff_t>(i + kStrayWindow));
    if (std::fabs(Median(window)) > kStrayBeats * line.beatSeconds) {
      return true;
    }
  }
  return false;
}

// The heard beats with those the tracker skipped put back, evenly between their neighbours.
std::vector<double> FilledBeats(const std::vector<double>& numbers,
                                const std::vector<double>& seconds) {
  std::vector<double> beats{seconds.front()};
  for (std::size_t i = 1; i < seconds.size(); ++i) {
    const double span = numbers[i] - numbers[i - 1];
    for (double missing = 1; missing < span; missing += 1) {
      beats.push_back(seconds[i - 1] + (seconds[i] - seconds[i - 1]) * missing / span);
    }
    beats.push_back(seconds[i]);
  }
  return beats;
}

}  // namespace

BeatGrid FitBeatGrid(const std::vector<double>& beatSeconds) {
  BeatGrid grid;
  if (beatSeconds.size() < kFewestBeats) {
    return grid;
  }
  const std::vector<double> numbers = BeatNumbers(beatSeconds);
  const Line line = RobustLine(numbers, beatSeconds);
  if (!(line.beatSeconds > 0)) {
    return grid;
  }
  if (Strays(line, numbers, beatSeconds)) {
    grid.beats = FilledBeats(numbers, beatSeconds);
    grid.bpm = 60.0 * static_cast<double>(grid.beats.size() - 1) /
               (grid.beats.back() - grid.beats.front());
    grid.anchorSeconds = grid.beats.front();
    return grid;
  }
  grid.bpm = 60.0 / line.beatSeconds;
  // The first beat heard, on the fitted grid; a hair before the song's start is its start.
  grid.anchorSeconds = line.start;
  if (grid.anchorSeconds < 0) {
    grid.anchorSeconds += std::ceil(-grid.anchorSeconds / line.beatSeconds) * line.beatSeconds;
  }
  return grid;
}

double FirstBeatSeconds(const BeatGrid& grid) {
  if (!grid.Valid()) {
    return 0;
  }
  return std::max(0.0, grid.BeatTime(std::ceil(grid.BeatPosition(0) - 1e-9)));
}

double FirstDownbeatSeconds(const BeatGrid& grid) {
  if (!grid.Valid()) {
    return 0;
  }
  auto beat = static_cast<std::int64_t>(std::ceil(grid.BeatPosition(0) - 1e-9));
  while (!grid.IsDownbeat(beat)) {
    ++beat;
  }
  return grid.BeatTime(static_cast<double>(beat));
}
