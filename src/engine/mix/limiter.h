#pragma once

// The master's peak limiter: decks at full level overlapping (as at every automix change) can
// add up past full scale, and holding the sum there would distort audibly. No sample leaves
// above the ceiling; while the mix stays at or below it, every sample passes untouched, bit for
// bit. It adds no latency: a peak that would pass the ceiling lowers the gain at that very
// sample (the peak is met, not cut), the gain is held while peaks keep coming, then recovers
// slowly, so a steady loud mix is turned down evenly rather than bent at every crest. Stereo is
// limited as one, so the image stays put. Audio thread only; no allocation, no lock.
class Limiter {
public:
  static constexpr float kCeiling = 0.89125094f;  // -1 dBFS
  static constexpr double kHoldSeconds = 0.05;
  static constexpr double kReleaseSeconds = 0.3;  // time constant of the recovery

  explicit Limiter(int sampleRate);

  // Limits `frames` frames of interleaved stereo in place.
  void Process(float* interleavedStereo, int frames);

private:
  const int holdFrames_;
  // Share of the way back to full gain each frame. The gain is kept in double precision: in
  // single precision steps this small stall short of full gain.
  const double releaseStep_;
  double gain_ = 1.0;
  int holdRemaining_ = 0;
};
