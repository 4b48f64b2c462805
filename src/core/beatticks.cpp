/*
 * Works out where beat and bar ticks fall on a pixel strip. BarsPerTick picks the density from how
 * many pixels one beat spans. PlaceBeatTicks then starts at the first beat at or after the strip's
 * left edge and snaps it to the tick step, counted from the grid's downbeat when whole bars are
 * ticked. It walks right one step at a time until the strip ends.
 */
#include "core/beatticks.h"

#include <cmath>
#include <cstdint>

namespace {

// The least multiple of `step` at or above `value` (step > 0; value may be negative).
std::int64_t CeilToMultiple(std::int64_t value, std::int64_t step) {
  // C++ % keeps the sign of value, so the remainder is first moved into 0..step-1. Example: value
  // -5 and step 4 give -1, then 3, so below is -8 and the result is -4.
  const std::int64_t below = value - ((value % step) + step) % step;
  return below == value ? value : below + step;
}

}  // namespace

int BarsPerTick(const BeatGrid& grid, double pixelsPerSecond) {
  const double beatPixels = grid.BeatSeconds() * pixelsPerSecond;
  if (beatPixels >= kMinTickSpacingPixels) {
    return 0;
  }
  int bars = 1;
  // Example: a bar 2 pixels wide gives 2 < 6 at 1 bar and 8 at 4 bars, so 4 is returned. The 1 <<
  // 28 cap ends the loop when a beat has no width, and it keeps bars * 4 within int.
  while (bars * BeatGrid::kBeatsPerBar * beatPixels < kMinTickSpacingPixels && bars < (1 << 28)) {
    bars *= 4;
  }
  return bars;
}

std::vector<BeatTick> PlaceBeatTicks(const BeatGrid& grid, const StripScale& scale) {
  std::vector<BeatTick> ticks;
  if (!grid.Valid() || scale.widthPixels <= 0 || scale.pixelsPerSecond <= 0) {
    return ticks;
  }
  const double toSeconds = scale.fromSeconds + scale.widthPixels / scale.pixelsPerSecond;
  const int bars = BarsPerTick(grid, scale.pixelsPerSecond);
  // Every beat, or the first downbeat of every `bars` bars counted from the grid's first bar.
  const std::int64_t step = bars == 0 ? 1 : std::int64_t{bars} * BeatGrid::kBeatsPerBar;
  const auto first = static_cast<std::int64_t>(std::ceil(grid.BeatPosition(scale.fromSeconds)));
  const std::int64_t offset = bars == 0 ? 0 : grid.downbeatOffset;
  // Example: step 16, offset 1 and first 10 give CeilToMultiple(9, 16) = 16, so the first tick is
  // beat 17, a downbeat. With every beat ticked, step is 1 and n starts at first.
  for (std::int64_t n = CeilToMultiple(first - offset, step) + offset;; n += step) {
    const double seconds = grid.BeatTime(static_cast<double>(n));
    const auto x =
        static_cast<int>(std::floor((seconds - scale.fromSeconds) * scale.pixelsPerSecond));
    if (seconds >= toSeconds || x >= scale.widthPixels) {
      break;
    }
    // A beat time that rounds just left of pixel 0 gives a negative column and is left out.
    if (x >= 0) {
      ticks.push_back({x, grid.IsDownbeat(n)});
    }
  }
  return ticks;
}
