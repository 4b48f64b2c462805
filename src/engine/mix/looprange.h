#pragma once

#include <cstdint>
#include <optional>

// A loop of the song a channel plays, in the song's own frames, and how a reading passes its
// seam. Audio thread only; nothing here allocates.
//
// The wrap is sample-exact: a reading copies up to the loop's end frame and goes on from its
// start frame. Over the first frames after the start (at most kMaxSeamFrames, about 2 ms, and at
// most a quarter of the loop) the start fades in while the sound that would have followed the
// end fades out, at equal power, so the seam neither clicks nor dips in level. The wrap happens
// on the input side, before the resampler or the key-lock stretcher, so neither is reset by it.
//
// A roll is a loop that remembers where the song would have been without it: the channel
// returns there when the roll ends.
class LoopRange {
public:
  static constexpr double kSeamSeconds = 0.002;
  static constexpr int kMaxSeamFrames = 512;  // 2 ms at up to 256 kHz

  // `start` before `end`; `sampleRate` is the song's, which sets the seam's length.
  void Set(std::int64_t start, std::int64_t end, int sampleRate);
  // A roll with the song heard at `frame` now; none: a plain loop.
  void SetRoll(std::optional<double> frame) { rollFrame_ = frame; }
  void Clear();

  bool IsActive() const { return end_ > start_; }
  std::int64_t Start() const { return start_; }
  std::int64_t End() const { return end_; }
  std::int64_t Length() const { return end_ - start_; }
  int SeamFrames() const { return seamFrames_; }
  // Where the song would be heard without the roll; none when no roll runs.
  std::optional<double> RollFrame() const { return rollFrame_; }
  // The song moved on by `frames` input frames.
  void AdvanceRoll(double frames);

  // A reading at `frame`: where it goes on from, wrapped into the loop once it has reached the
  // end (or stands past it), and how many of `frames` it may copy before the end.
  std::int64_t Wrapped(std::int64_t frame) const;
  int FramesBeforeEnd(std::int64_t frame, int frames) const;
  // A heard position that moved from `before` to `after`, wrapped into the loop when it crossed
  // the end.
  double WrappedPosition(double before, double after) const;

  // Blends `frames` frames of the seam into `into` (the start's frames, `offset` frames into the
  // seam), with `tail` holding the frames that followed the end at the same offsets.
  void BlendSeam(float* into, const float* tail, int offset, int frames) const;

private:
  std::int64_t start_ = 0;
  std::int64_t end_ = 0;
  int seamFrames_ = 0;
  std::optional<double> rollFrame_;
};

// Equal-power crossfade of interleaved stereo: `into` fades in while `from` fades out, the
// fade being `total` frames long and these `frames` frames starting `done` frames into it.
void CrossfadeInto(float* into, const float* from, int done, int frames, int total);
