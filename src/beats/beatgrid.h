#pragma once

#include <cstdint>
#include <vector>

// Where a song's beats fall. A steady grid is a tempo and one beat it passes through (its
// anchor); a song whose tempo moves (a live drummer) keeps the list of its beats instead. Bars
// are four beats long and start on the downbeats. Times are seconds of the song.
//
// Beat positions count beats from the anchor (the first beat for a beat list): 0 at the anchor,
// 1.5 halfway between the next two beats, negative before the anchor.
struct BeatGrid {
  static constexpr int kBeatsPerBar = 4;

  double bpm = 0;            // the steady tempo; for a beat list, its mean tempo; 0: no grid
  double anchorSeconds = 0;  // a beat of the steady grid (the first beat the analysis heard)
  // Which beat counted from the anchor starts a bar: beat n is a downbeat when
  // (n - downbeatOffset) is a multiple of kBeatsPerBar (n may be negative).
  int downbeatOffset = 0;
  // The song's beats in order, only when its tempo moves; empty for a steady grid.
  std::vector<double> beats;

  bool Valid() const { return bpm > 0 && (beats.empty() || beats.size() >= 2); }
  bool Steady() const { return beats.empty(); }
  // Seconds from one beat to the next (of the mean tempo for a beat list).
  double BeatSeconds() const { return 60.0 / bpm; }

  // The beat position at a time of the song, and the time of a beat position; a beat list is
  // followed between its beats and extended at its mean tempo past either end.
  double BeatPosition(double seconds) const;
  double BeatTime(double beatPosition) const;
  // The time of the beat nearest to `seconds`.
  double NearestBeat(double seconds) const;
  // Whether beat n (a whole beat position) starts a bar.
  bool IsDownbeat(std::int64_t n) const;
  // The beats from `fromSeconds` to `toSeconds` (both included), in order, with whether each
  // starts a bar; for drawing ticks.
  struct Tick {
    double seconds;
    bool downbeat;
  };
  std::vector<Tick> TicksBetween(double fromSeconds, double toSeconds) const;

  bool operator==(const BeatGrid& other) const {
    return bpm == other.bpm && anchorSeconds == other.anchorSeconds &&
           downbeatOffset == other.downbeatOffset && beats == other.beats;
  }
  bool operator!=(const BeatGrid& other) const { return !(*this == other); }
};
