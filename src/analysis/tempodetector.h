#pragma once

#include <memory>
#include <vector>

class DetectionFunction;

// One steady tempo and where its first beat falls.
struct TempoEstimate {
  double bpm = 0;  // 0 when no steady beat was found
  double firstBeatSeconds = 0;
};

// Finds a song's tempo from its sound, fed a block at a time in one pass: an onset detection
// function (complex spectral difference, whitened) is taken every ~11.6 ms, then a beat tracker
// follows it through the song. What the tracker finds is reduced to one steady tempo: the beat
// period is refined against the onsets over the whole song, and between a tempo and its double
// or half the onsets decide (see ChooseOctave), so a drum-and-bass break is not read at half
// speed nor a slow hip-hop beat at double.
class TempoDetector {
public:
  explicit TempoDetector(int sampleRate);
  ~TempoDetector();
  TempoDetector(const TempoDetector&) = delete;
  TempoDetector& operator=(const TempoDetector&) = delete;

  // Mono samples, in order.
  void Add(const float* samples, int count);
  TempoEstimate Finish();

private:
  int sampleRate_;
  int stepFrames_;
  std::unique_ptr<DetectionFunction> detection_;
  std::vector<double> frame_;  // the analysis window being filled
  int filled_ = 0;
  std::vector<double> onsets_;  // one value per step
  double LowBandFlux(const double* samples, int count);
  double lowPassCoefficient_ = 0;
  double lowPassed_ = 0;
  double lowLevel_ = 0;
  std::vector<double> lowOnsets_;
};
