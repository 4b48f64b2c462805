#pragma once

#include "engine/mix/resampler.h"

#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

// Key lock: plays a channel's sound faster or slower while its pitch stays where it was.
//
// The sound is first brought to the output's sample rate at normal speed by a resampler of its
// own (an exact ratio of the two rates, the resampler's cheap way), then time-stretched by
// Rubber Band in real-time mode. The stretcher's start is compensated: after Reset it is fed
// its preferred pad of silence and the output it owes for that pad is dropped, so the first
// frame rendered is the source's next frame, as on the plain path, and a channel's position
// counts the same way on both paths.
//
// Made on the user-interface thread, where all its memory is taken (the stretcher is run once
// through both ends of the pitch slider's range, so nothing is first allocated on the audio
// thread); Reset and Render then run on the audio thread without allocation, locks or I/O.
class KeyLockStretcher final : private Resampler::Input {
public:
  // Rubber Band's two engines: R3 with its short window (the finer sound) and R2 (the faster).
  enum class Engine { FinerShortWindow, Faster };
  static constexpr Engine kDefaultEngine = Engine::FinerShortWindow;
  // Input frames handed to the stretcher at most per call.
  static constexpr int kFeedFrames = 1024;
  // How far ahead of the frame heard the stretcher reads at most, in source frames at the
  // fastest speed (4): the pad it wants, its window and one feed.
  static constexpr int kMaxLeadFrames = 24576;

  KeyLockStretcher(int outputSampleRate, Engine engine = kDefaultEngine);
  ~KeyLockStretcher();
  KeyLockStretcher(const KeyLockStretcher&) = delete;
  KeyLockStretcher& operator=(const KeyLockStretcher&) = delete;

  // Audio thread. Forgets every sound so far: the next frame rendered is `source`'s next frame.
  void Reset();
  // Audio thread. Writes `frames` interleaved stereo frames of `source` played `speed` times as
  // fast at its own pitch; `rate` is the source's sample rate to the output's.
  void Render(float* interleavedStereo, int frames, double speed, Resampler::Ratio rate,
              Resampler::Input& source);

  // The stretcher's own latency, in output frames, at the speed last rendered.
  int StartDelayFrames() const;

private:
  void Read(float* interleavedStereo, int frames) override;
  void SetSpeed(double speed);
  void Prime();
  void Feed(int frames, Resampler::Ratio rate);
  int Retrieve(int frames);

  std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
  Resampler resampler_{*this};
  Resampler::Input* source_ = nullptr;
  double speed_ = 1.0;
  bool primed_ = false;
  int toDrop_ = 0;  // output frames still owed for the pad of silence
  // Planar buffers for the stretcher and an interleaved one for the resampler.
  std::vector<float> left_;
  std::vector<float> right_;
  std::vector<float> interleaved_;
};
