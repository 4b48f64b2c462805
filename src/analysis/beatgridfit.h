#pragma once

#include "beats/beatgrid.h"

#include <vector>

// Lays a beat grid over the beats a tracker heard in a song (seconds, in order): one steady tempo
// fitted to all of them by least squares of beat time against beat number, a beat the tracker
// skipped counting as the beats it spans and the few beats that lie far off the rest left out.
// When the fitted grid strays from the heard beats somewhere by more than kStrayBeats of a beat
// (a band playing without a click), the grid is the list of the heard beats instead, a skipped
// beat filled in. The grid's bars are left at its first beat (downbeatOffset 0). No grid from
// fewer than four beats.
BeatGrid FitBeatGrid(const std::vector<double>& beatSeconds);

// How far the heard beats may stray from a steady grid, as a share of a beat: beyond about a
// tenth of a beat two songs matched to the grid are heard apart.
inline constexpr double kStrayBeats = 0.06;

// The first beat of the grid at or after the song's start.
double FirstBeatSeconds(const BeatGrid& grid);
// The first beat of the grid at or after the song's start that starts a bar.
double FirstDownbeatSeconds(const BeatGrid& grid);
