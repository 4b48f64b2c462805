#pragma once

#include <vector>

// Plays stereo sound at any speed: band-limited (windowed-sinc) interpolation at a variable step,
// the step changing in a straight line across each block so speed changes glide without a click.
//
// Why the program carries its own: a mixer plays two decks and a preset on one core, and a
// general-purpose library spends several times more per frame than a filter built for exactly
// this job (a fixed 32-tap kernel, one table lookup per frame, stereo in one pass).
//
// The kernel is a Kaiser-windowed sinc of kTaps taps tabulated at kPhases fractional positions,
// interpolated linearly between adjacent phases. Its cutoff sits at the input's Nyquist
// frequency, scaled down when playing faster than the output can carry, so nothing folds back
// into the audible band.
//
// A constant step that is a ratio of small whole numbers takes a cheaper way. A 44.1 kHz song at
// normal speed on a 48 kHz output steps 147/160 of a frame: its position only ever lies on
// multiples of 1/160 of a frame (the grid), so it moves in whole numbers, and the kernel at each
// of those 160 phases is tabulated once, ready to use.
//
// All memory is taken at construction; Reset and Render run on the audio thread without locks,
// allocation or I/O.
class Resampler {
public:
  static constexpr int kTaps = 32;
  static constexpr int kPhases = 512;
  // Input is pulled in pieces of this many frames.
  static constexpr int kReadFrames = 256;
  // The largest denominator of a step that plays on its grid of phases.
  static constexpr int kMaxGridPhases = 1024;

  // Where the sound comes from: writes the next `frames` interleaved stereo frames.
  class Input {
  public:
    virtual void Read(float* interleavedStereo, int frames) = 0;

  protected:
    ~Input() = default;
  };

  explicit Resampler(Input& input);

  // Forgets the sound so far: the next output frame is the next input frame read.
  void Reset();
  // Writes `frames` interleaved stereo frames; the step (input frames per output frame) moves
  // from `stepFrom` to `stepTo` across them, and `frames` * (stepFrom + stepTo) / 2 input frames
  // are consumed.
  void Render(float* interleavedStereo, int frames, double stepFrom, double stepTo);

  // A constant step known exactly: `inputFrames` input frames per `outputFrames` output frames
  // (two sample rates, say), both positive.
  struct Ratio {
    int inputFrames;
    int outputFrames;
  };
  // Writes `frames` frames at the constant step `step`. When the ratio reduces to a denominator
  // of at most kMaxGridPhases, the input consumed is exact over any run, and the rendering
  // cheaper; a position left between the grid's fractions by other steps is brought onto the
  // grid within the block, by a step longer by less than one grid fraction per block.
  void Render(float* interleavedStereo, int frames, Ratio step);

  // The kernel's cutoff for a step, as a fraction of the input's Nyquist frequency.
  static double CutoffFor(double step);

private:
  void UseCutoff(double cutoff);
  void BuildTable(double cutoff);
  void UseGrid(int phases);
  void EnsureInputUpTo(int frame);
  void ReadMore();
  bool IsPlainCopy(double stepFrom, double stepTo) const;
  void Copy(float* interleavedStereo, int frames);
  void RenderVarying(float* interleavedStereo, int frames, double stepFrom, double stepTo);
  void RenderOnGrid(float* interleavedStereo, int frames, int phase, Ratio step);

  Input& input_;
  double cutoff_ = 0;
  // Per phase, kTaps coefficients then kTaps differences to the next phase.
  std::vector<float> table_;
  // Per phase of the grid in use (gridPhases_ of them, 0 when none), kTaps coefficients.
  std::vector<float> gridTable_;
  int gridPhases_ = 0;
  // Input history, one array per channel; frames [0, filled_) are valid.
  std::vector<float> left_;
  std::vector<float> right_;
  std::vector<float> interleaved_;
  int filled_ = 0;
  int next_ = 0;         // the frame at or before the next output's position
  double fraction_ = 0;  // how far past next_ that position lies, in [0, 1)
};
