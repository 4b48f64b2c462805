#pragma once

#include "beats/beatgrid.h"

#include <vector>

// Where a song's beat and bar ticks fall on a strip of pixels showing a stretch of the song: the
// deck's whole-song overview and its scrolling detail. Ticks closer than kMinTickSpacingPixels
// would merge into a grey smear, so a dense stretch ticks only its bars, and where even bars are
// that close only every 4th bar, every 16th, and so on.

// Ticks closer than this many pixels are thinned.
inline constexpr int kMinTickSpacingPixels = 6;

// The strip: the song's time at the left edge of pixel 0, the scale, and the width. Pixel x
// covers the song from fromSeconds + x / pixelsPerSecond.
struct StripScale {
  double fromSeconds = 0;
  double pixelsPerSecond = 1;
  int widthPixels = 0;
};

struct BeatTick {
  int x;     // the pixel column the beat falls in
  bool bar;  // the beat starts a bar: drawn stronger
  bool operator==(const BeatTick& other) const { return x == other.x && bar == other.bar; }
};

// The ticks on the strip, left to right; none without a grid.
std::vector<BeatTick> PlaceBeatTicks(const BeatGrid& grid, const StripScale& scale);

// How many bars one tick stands for on the strip: 0 when every beat is ticked, else 1, 4, 16...
int BarsPerTick(const BeatGrid& grid, double pixelsPerSecond);
