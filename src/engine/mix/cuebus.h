#pragma once

#include "engine/mix/gainramp.h"
#include "engine/mix/limiter.h"
#include "engine/mix/mixerchannel.h"
#include "engine/mix/mixlines.h"

#include <array>
#include <atomic>

// The headphone (cue) bus. A cued line's channels are sent to it before their faders: a deck
// faded down or muted on the master is still heard here. A line heard in the headphones only
// (the preview) has no master to be faded on, so it is sent after its own volume, mute and line
// level instead: those are then how loud it plays. The headphones carry the cue and the master
// blended by the headphone mix (0 cue only, 1 master only) at the headphone level, through a
// limiter of their own.
//
// Cues, mix and level are set from any thread through atomics; the audio thread ramps every
// send and gain, so switching a cue never clicks. Nothing here locks or allocates.
class CueBus {
public:
  static constexpr int kMaxChannels = MixLines::kMaxChannels;

  explicit CueBus(int sampleRate);

  // Any thread.
  void SetCue(int line, bool cued) { lineCued_[line].store(cued, std::memory_order_relaxed); }
  bool IsCued(int line) const { return lineCued_[line].load(std::memory_order_relaxed); }
  bool IsHeadphonesOnly(int line) const { return lineOnly_[line].load(std::memory_order_relaxed); }
  // A line heard in the headphones only leaves the master while there are headphones, and is
  // sent to them after its faders.
  void SetHeadphonesOnly(int line, bool only) {
    lineOnly_[line].store(only, std::memory_order_relaxed);
  }
  void SetMix(float masterShare) { mix_.store(masterShare, std::memory_order_relaxed); }
  void SetLevel(float gain) { level_.store(gain, std::memory_order_relaxed); }

  // Audio thread, once per block of at most MixerChannel::kMaxBlockFrames frames:
  // BeginBlock, then for each channel PreFaderFor and PostFaderFor, the channel mixed into what
  // they gave, AddPostFader (when PostFaderFor did not give `master`) and AddSend (when
  // PreFaderFor gave a buffer), then FinishBlock.
  void BeginBlock(int frames);
  // Where the channel's sound after its faders goes: `master` itself, or a cleared buffer while
  // the channel is off the master, leaves or joins it, or is sent to the headphones from there.
  float* PostFaderFor(int channel, int line, float* master, int frames);
  // The buffer PostFaderFor gave, to the master and the headphones as the line is sent.
  void AddPostFader(int channel, float* master, int frames);
  // A cleared buffer for the channel's sound before its fader, or nothing while the channel's
  // send is off and quiet.
  float* PreFaderFor(int channel, int line, int frames);
  void AddSend(int channel, int frames);
  // The headphones' interleaved stereo for the block, from the cue and `master`.
  const float* FinishBlock(const float* master, int frames);

private:
  bool IsCuedLine(int line) const;
  bool IsHeadphonesOnlyLine(int line) const;

  std::array<std::atomic<bool>, MixLines::kLineCount> lineCued_{};
  std::array<std::atomic<bool>, MixLines::kLineCount> lineOnly_{};
  std::atomic<float> mix_{0.0f};
  std::atomic<float> level_{1.0f};
  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<float>::is_always_lock_free);

  // Audio thread only.
  std::array<GainRamp, kMaxChannels> sends_;           // before the faders
  std::array<GainRamp, kMaxChannels> postFaderSends_;  // after them
  std::array<GainRamp, kMaxChannels> masterSends_;
  GainRamp cueShare_{1.0f, MixerChannel::kLevelRampFrames};
  GainRamp masterShare_{0.0f, MixerChannel::kLevelRampFrames};
  GainRamp levelRamp_{1.0f, MixerChannel::kLevelRampFrames};
  Limiter limiter_;
  float preFader_[MixerChannel::kMaxBlockFrames * 2];
  float postFader_[MixerChannel::kMaxBlockFrames * 2];
  float headphones_[MixerChannel::kMaxBlockFrames * 2];
};
