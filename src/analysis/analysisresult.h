#pragma once

#include <cstdint>
#include <vector>

// A picture of a whole song's level: for each of up to kOverviewColumns equal slices of the
// song, the highest sample and the root-mean-square level of both channels, each as a fraction
// of full scale in 0..255.
struct WaveformOverview {
  static constexpr int kColumns = 1000;
  std::vector<std::uint8_t> peak;
  std::vector<std::uint8_t> rms;

  bool operator==(const WaveformOverview& other) const {
    return peak == other.peak && rms == other.rms;
  }
};

// What one pass over a song's sound finds. A tempo of 0 means none was found (silence, no
// steady beat); a song too short to measure has no loudness.
struct AnalysisResult {
  double tempoBpm = 0;
  double firstBeatSeconds = 0;
  bool hasLoudness = false;
  double loudnessLufs = 0;   // integrated loudness, EBU R128
  double truePeakDbtp = 0;   // highest inter-sample peak of either channel
  double lengthSeconds = 0;  // of the sound analysed
  WaveformOverview overview;

  bool operator==(const AnalysisResult& other) const {
    return tempoBpm == other.tempoBpm && firstBeatSeconds == other.firstBeatSeconds &&
           hasLoudness == other.hasLoudness && loudnessLufs == other.loudnessLufs &&
           truePeakDbtp == other.truePeakDbtp && lengthSeconds == other.lengthSeconds &&
           overview == other.overview;
  }
};
