#pragma once

#include "engine/mix/channelcommand.h"
#include "engine/mix/gainramp.h"
#include "engine/mix/looprange.h"
#include "engine/mix/platter.h"
#include "engine/mix/resampler.h"

#include <atomic>
#include <cstdint>
#include <optional>

// The audio-thread side of one player: where it reads its track, at what speed, how loud.
// Everything here runs on the audio thread except construction and the published values,
// which any thread may read.
class MixerChannel final : private Resampler::Input {
public:
  static constexpr int kMaxBlockFrames = 1024;
  // Level ramps: about 10 ms for volume and mute, about 2.7 ms for starts, stops and jumps
  // (at 48 kHz).
  static constexpr int kLevelRampFrames = 480;
  static constexpr int kTransportRampFrames = 128;
  // Switching key lock crossfades the plain and the stretched sound over about 5 ms.
  static constexpr int kKeyLockCrossfadeFrames = 256;
  // A hot cue's jump crossfades the sound before and after it over about 2.7 ms.
  static constexpr int kJumpFadeFrames = 128;

  explicit MixerChannel(int engineSampleRate);
  MixerChannel(const MixerChannel&) = delete;
  MixerChannel& operator=(const MixerChannel&) = delete;

  void Apply(const ChannelCommand& command);
  // A jog wheel's movement, straight from the controller (engine/mix/platter.h).
  void Move(const DeckMotionEvent& event) { platter_.Move(event); }
  // Adds `frames` (at most kMaxBlockFrames) frames of this channel's sound to `mix`, and, when
  // given, its sound before volume and mute (starts and stops still ramped) to `preFader`.
  void MixInto(float* mix, int frames, float* preFader = nullptr);
  // True unless the channel is playing and the sound it needs for `frames` more frames is not
  // decoded yet, or a crossfaded jump waits for its target's sound (live rendering plays on
  // where it is meanwhile).
  bool IsReadyFor(int frames) const;
  // True while the channel adds nothing to the mix: no track, or halted and faded out.
  bool IsQuiet() const { return !track_ || IsSilentAndHalted(); }

  // Audio thread, for the mixer's phase lock: whether it plays, the input frame heard at the
  // next output frame (a jump's target while it fades out), its speed factor and the track's
  // sample rate (0 without a track).
  bool IsRunning() const { return running_; }
  double HeardFrame() const {
    return pendingSeek_ >= 0 ? static_cast<double>(pendingSeek_) : position_;
  }
  double Speed() const { return speed_; }
  double TrackRate() const { return track_ ? trackRate_ : 0; }

  // Published for the user-interface thread.
  double PositionFrames() const { return publishedPosition_.load(std::memory_order_acquire); }
  std::uint64_t EndedRun() const { return endedRun_.load(std::memory_order_acquire); }
  std::uint64_t Starvations() const { return starvations_.load(std::memory_order_relaxed); }

private:
  // Hands the resampler its next input: decoded frames, silence after the end (which lets the
  // filter's tail out), or the start again when looping.
  void Read(float* interleavedStereo, int frames) override;
  void SetLevel(GainRamp& level, float value);
  bool IsSilentAndHalted() const;
  void JumpTo(std::int64_t frame);
  // Input frames per output frame.
  double Step() const;
  std::int64_t EndFrame() const;
  int InputFramesFor(int outputFrames) const;
  void RenderSegment(float* mix, float* preFader, int frames);
  void AddPreFader(float* preFader, int frames);
  void ApplyLeveling(int frames);
  void AdvancePosition(int frames, double startStep);
  // Copies frames from `frame` on, advancing it: decoded frames, silence after the end, or the
  // start again when looping. Both paths read through it, each from a frame of its own.
  void ReadAt(std::int64_t& frame, std::int64_t& seamUntil, float* interleavedStereo, int frames);
  // Copies decoded frames, silence where a frame is missing (counted as a starvation).
  void CopyFrames(std::int64_t frame, float* interleavedStereo, int frames);
  // Loops and crossfaded jumps (Jump, SetLoopIn, SetRoll, EndLoop).
  void ApplyLoop(const ChannelCommand& command);
  void EndLoop();
  std::int64_t FurthestReading() const;
  std::int64_t NearestReading() const;
  // Takes a crossfaded jump once its target is decoded; the sound before it plays on till then.
  void TakePendingJump(int frames);
  void BlendJumpTail(int frames);
  // Key lock: whether the stretched path should play, and the way there.
  bool WantsStretch() const;
  void SwitchPath();
  void RenderPlain(float* out, int frames, double startStep);
  void RenderStretched(float* out, int frames);
  void RenderSound(int frames, double startStep);
  std::int64_t ReadFrame() const;

  // The stretched path reads the track from a frame of its own.
  class StretchSource final : public Resampler::Input {
  public:
    explicit StretchSource(MixerChannel& channel) : channel_(channel) {}
    void Read(float* interleavedStereo, int frames) override {
      channel_.ReadAt(channel_.stretchReadFrame_, channel_.stretchSeamUntil_, interleavedStereo,
                      frames);
    }

  private:
    MixerChannel& channel_;
  };

  const int engineRate_;
  Resampler resampler_{*this};
  Track* track_ = nullptr;
  double trackRate_ = 0;
  double speed_ = 1.0;
  double lastStep_ = 1.0;
  bool running_ = false;
  bool loop_ = false;
  std::int64_t pendingSeek_ = -1;
  std::uint64_t run_ = 0;
  double position_ = 0;         // input frame heard at the next output frame
  std::int64_t readFrame_ = 0;  // next input frame handed to the resampler
  GainRamp volume_{1.0f, kLevelRampFrames};
  GainRamp mute_{1.0f, kLevelRampFrames};
  GainRamp transport_{0.0f, kTransportRampFrames};
  // The song's own correction to the common loudness: before volume and mute, and heard in the
  // headphones too, since it belongs to the song and not to the DJ's faders.
  GainRamp leveling_{1.0f, kLevelRampFrames};

  // Key lock. The stretcher is made on the user-interface thread and handed over with the
  // command that switches key lock on; it is kept for the channel's life.
  KeyLockStretcher* stretcher_ = nullptr;
  bool keyLock_ = false;
  bool stretched_ = false;  // the path playing, or the one a crossfade goes to
  GainRamp stretchedShare_{0.0f, kKeyLockCrossfadeFrames};
  std::int64_t stretchReadFrame_ = 0;  // next input frame handed to the stretched path
  StretchSource stretchSource_{*this};

  // The loop the reading wraps in, and where each path's reading ends the seam it is in (-1
  // none).
  LoopRange loopRange_;
  std::int64_t seamUntil_ = -1;
  std::int64_t stretchSeamUntil_ = -1;
  float seamTail_[LoopRange::kMaxSeamFrames * 2];
  // A crossfaded jump waiting for its target's sound, and the sound before it fading out.
  std::int64_t pendingJump_ = -1;
  int jumpFadeDone_ = kJumpFadeFrames;
  float jumpTail_[kJumpFadeFrames * 2];

  float output_[kMaxBlockFrames * 2];
  float stretchedOutput_[kMaxBlockFrames * 2];

  // The jog wheel: its nudge bends the speed; touched, it plays the sound itself.
  void FollowPlatter(int frames);
  Platter platter_{engineRate_};
  double bend_ = 1.0;
  std::optional<double> platterMoved_;  // this block's movement, while the platter holds

  std::atomic<double> publishedPosition_{0};
  std::atomic<std::uint64_t> endedRun_{0};
  std::atomic<std::uint64_t> starvations_{0};
  static_assert(std::atomic<double>::is_always_lock_free);
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
