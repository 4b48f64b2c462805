/*
 * Converts between song times and beat positions for a BeatGrid: a steady grid by plain arithmetic
 * from its anchor and tempo, a beat list by interpolating between neighbouring beats and extending
 * at the mean tempo past either end. NearestBeat and TicksBetween are built on BeatPosition and
 * BeatTime, and IsDownbeat counts bars from downbeatOffset.
 */
#include "beats/beatgrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Beat n's time in a beat list, extended at the list's mean tempo past its ends.
double ListBeatTime(const BeatGrid& grid, double position) {
  const std::vector<double>& beats = grid.beats;
  // Reached only after Valid(), so the list holds at least two beats and size() - 1 cannot wrap.
  const double last = static_cast<double>(beats.size() - 1);
  if (position <= 0) {
    return beats.front() + position * grid.BeatSeconds();
  }
  if (position >= last) {
    return beats.back() + (position - last) * grid.BeatSeconds();
  }
  // Here 0 < position < last, so truncating gives the beat before: 2.25 lies a quarter of the way
  // from beats[2] to beats[3].
  const auto whole = static_cast<std::size_t>(position);
  const double part = position - static_cast<double>(whole);
  return beats[whole] + part * (beats[whole + 1] - beats[whole]);
}

double ListBeatPosition(const BeatGrid& grid, double seconds) {
  const std::vector<double>& beats = grid.beats;
  if (seconds <= beats.front()) {
    return (seconds - beats.front()) / grid.BeatSeconds();
  }
  if (seconds >= beats.back()) {
    return static_cast<double>(beats.size() - 1) + (seconds - beats.back()) / grid.BeatSeconds();
  }
  // seconds lies strictly between front() and back(), so next is past begin and before end. With
  // beats {0, 0.5, 1.1} and 0.8 s: next is index 2, whole 1, giving 1 + 0.3 / 0.6 = 1.5.
  const auto next = std::upper_bound(beats.begin(), beats.end(), seconds);
  const auto whole = static_cast<std::size_t>(next - beats.begin() - 1);
  return static_cast<double>(whole) + (seconds - beats[whole]) / (beats[whole + 1] - beats[whole]);
}

}  // namespace

double BeatGrid::BeatPosition(double seconds) const {
  if (!Valid()) {
    return 0;
  }
  if (Steady()) {
    return (seconds - anchorSeconds) / BeatSeconds();
  }
  return ListBeatPosition(*this, seconds);
}

double BeatGrid::BeatTime(double beatPosition) const {
  if (!Valid()) {
    return 0;
  }
  if (Steady()) {
    return anchorSeconds + beatPosition * BeatSeconds();
  }
  return ListBeatTime(*this, beatPosition);
}

double BeatGrid::NearestBeat(double seconds) const {
  if (!Valid()) {
    return seconds;
  }
  return BeatTime(std::round(BeatPosition(seconds)));
}

bool BeatGrid::IsDownbeat(std::int64_t n) const {
  const std::int64_t bar = kBeatsPerBar;
  // C++ % keeps the dividend's sign, so adding bar makes it non-negative: n = -3 gives -3, then 1,
  // no downbeat; n = -4 gives 0.
  return ((n - downbeatOffset) % bar + bar) % bar == 0;
}

std::vector<BeatGrid::Tick> BeatGrid::TicksBetween(double fromSeconds, double toSeconds) const {
  std::vector<Tick> ticks;
  if (!Valid() || toSeconds < fromSeconds) {
    return ticks;
  }
  // The small epsilon keeps a beat whose position comes out a hair above a whole number,
  // 3.0000000001 gives 3 and not 4.
  auto n = static_cast<std::int64_t>(std::ceil(BeatPosition(fromSeconds) - 1e-9));
  for (double at = BeatTime(static_cast<double>(n)); at <= toSeconds;
       at = BeatTime(static_cast<double>(++n))) {
    ticks.push_back({at, IsDownbeat(n)});
  }
  return ticks;
}
