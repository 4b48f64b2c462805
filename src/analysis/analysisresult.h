#pragma once

#include "beats/beatgrid.h"

#include <cstdint>
#include <vector>

// A picture of a song's level in columns: for each column, the highest sample and the
// root-mean-square level of both channels, each as a fraction of full scale in 0..255.
struct WaveformLevels {
  std::vector<std::uint8_t> peak;
  std::vector<std::uint8_t> rms;

  bool operator==(const WaveformLevels& other) const {
    return peak == other.peak && rms == other.rms;
  }
};

// The whole song in up to kColumns equal slices.
struct WaveformOverview : WaveformLevels {
  static constexpr int kColumns = 1000;
};

// The song at a fixed kColumnsPerSecond columns a second, column n from n / kColumnsPerSecond
// seconds on, for a view that scrolls with the song: 300 bytes a second of song.
struct WaveformDetail : WaveformLevels {
  static constexpr int kColumnsPerSecond = 150;
};

// What one pass over a song's sound finds. A tempo of 0 means none was found (silence, no
// steady beat); a song too short to measure has no loudness.
struct AnalysisResult {
  double tempoBpm = 0;          // the grid's tempo (a moving tempo's mean)
  double firstBeatSeconds = 0;  // the grid's first beat at or after the start
  BeatGrid grid;                // not Valid() when no tempo was found
  int key = 0;                  // as musicalkey.h numbers keys; 0 for none
  bool hasLoudness = false;
  double loudnessLufs = 0;   // integrated loudness, EBU R128
  double truePeakDbtp = 0;   // highest inter-sample peak of either channel
  double lengthSeconds = 0;  // of the sound analysed
  WaveformOverview overview;
  WaveformDetail detail;

  bool operator==(const AnalysisResult& other) const {
    return tempoBpm == other.tempoBpm && firstBeatSeconds == other.firstBeatSeconds &&
           grid == other.grid && key == other.key && hasLoudness == other.hasLoudness &&
           loudnessLufs == other.loudnessLufs && truePeakDbtp == other.truePeakDbtp &&
           lengthSeconds == other.lengthSeconds && overview == other.overview &&
           detail == other.detail;
  }
};
