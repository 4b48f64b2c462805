#pragma once

#include <functional>
#include <memory>
#include <vector>

class DetectionFunction;

// Finds a song's tempo from its sound, fed a block at a time in one pass: every ~11.6 ms an onset
// detection function (complex spectral difference) and the onsets of two bands (the low band of
// kicks and bass, the middle band of snares and chords) are taken, then a beat tracker follows
// the onsets through the song. The tracker's tempo is checked against its two-to-three
// relations, by how periodic the onsets are there, and against its double and half, by whether
// kicks and snares fall between its beats; a prior over tempos settles what the sound leaves
// open. What it reports is the beats the tracker then follows at that tempo, each placed where the
// onsets peak near it, to a fraction of a step.
class TempoDetector {
public:
  explicit TempoDetector(int sampleRate);
  ~TempoDetector();
  TempoDetector(const TempoDetector&) = delete;
  TempoDetector& operator=(const TempoDetector&) = delete;

  // Mono samples, in order.
  void Add(const float* samples, int count);
  // The song's beats, in seconds from its start, in order; none when the sound has no steady
  // beat or when `stopping` answers true, which is asked now and then while the beats are sought
  // (a long song takes a while), so that the caller can give up at once.
  std::vector<double> Finish(const std::function<bool()>& stopping = nullptr);

  // What is kept of each ~11.6 ms of sound: 12 bytes, so about 11 MB for three hours.
  struct Step {
    float onset;  // the onset detection function
    float low;    // the low band's onsets
    float mid;    // the middle band's onsets
  };

private:
  void AddBandOnsets(float onset);

  int sampleRate_;
  int stepFrames_;
  std::unique_ptr<DetectionFunction> detection_;
  std::vector<double> frame_;  // the analysis window being filled
  int filled_ = 0;
  std::vector<Step> steps_;
  std::vector<double> previousLevels_;  // the last window's level per frequency bin of the bands
  int lowBins_ = 0;
  int midBins_ = 0;
};
