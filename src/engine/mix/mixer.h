#pragma once

#include "engine/mix/channelcommand.h"
#include "engine/mix/cuebus.h"
#include "engine/mix/cuelayout.h"
#include "engine/mix/keylockstretcher.h"
#include "engine/mix/limiter.h"
#include "engine/mix/mastertap.h"
#include "engine/mix/mixerchannel.h"
#include "engine/mix/mixlines.h"
#include "engine/mix/phaselock.h"
#include "engine/mix/spscqueue.h"
#include "platform/recordring.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

// Mixes every channel into the one output. The user-interface thread posts commands; exactly
// one output at a time renders (the active one), on its own audio thread.
class Mixer {
public:
  static constexpr int kMaxChannels = 8;
  static constexpr int kNoOutput = 0;

  explicit Mixer(int sampleRate);

  int SampleRate() const { return sampleRate_; }

  // User-interface thread.
  int AcquireChannel();  // -1 when all are taken
  void ReleaseChannel(int channel);
  // Queues the command with the next sequence number; 0 when the queue is full.
  std::uint64_t Post(ChannelCommand command);
  // A jog wheel's movement for `channel`, from one controller thread at a time, past the
  // user-interface thread's commands; false when the way is full.
  bool PostMotion(int channel, const DeckMotionEvent& event);
  // When the audio thread last took a movement (MidiClockNs), when that movement arrived, and
  // when the render that took it ended (its sound with the output).
  struct MotionTaken {
    std::int64_t arrivedNs = 0;
    std::int64_t takenNs = 0;
    std::int64_t renderedNs = 0;
  };
  MotionTaken LastMotionTaken() const;
  // Every command up to this sequence number has reached the audio thread.
  std::uint64_t AppliedSequence() const { return applied_.load(std::memory_order_acquire); }
  const MixerChannel& Channel(int channel) const { return *channels_[channel]; }
  // Where the channel plays against the output clock, as the last render left it; any thread.
  ChannelClock Clock(int channel) const { return phaseLock_.Clock(channel); }
  // The key-lock stretcher of `channel`, made at the first call (it takes a few megabytes and
  // some milliseconds) and kept while the mixer lives; hand it over with SetKeyLock.
  KeyLockStretcher* StretcherFor(int channel);
  const MasterTap& Tap() const { return tap_; }
  // The lines between the channels and the output (levels, tone); any thread.
  MixLines& Lines() { return lines_; }
  // The headphone bus: which lines are cued, the headphone mix and level; any thread.
  CueBus& Cue() { return cue_; }
  // Every command posted has reached the audio thread, and the render after it left every
  // channel quiet: the output plays silence until the next command.
  bool IsQuiet() const {
    return quietThrough_.load(std::memory_order_acquire) + 1 == nextSequence_;
  }
  // Which output renders; the others get silence. Returns once no render of another output is
  // under way.
  void SetActiveOutput(int outputId);
  // The recorder's ring gets every frame of the master after the limiter; nullptr stops it.
  // Returns once no render can still be writing into the ring attached before.
  void AttachRecordRing(RecordRing* ring);

  // Audio thread of output `outputId`. Live rendering: a channel whose sound is not decoded in
  // time plays silence. `interleaved` holds OutputChannels(layout) samples a frame.
  void Render(int outputId, float* interleaved, int frames, CueLayout layout = CueLayout::None);
  // Offline rendering for a clock that can wait: renders only when every playing channel's
  // sound is decoded; false (nothing rendered, commands applied) otherwise.
  bool RenderWhenReady(int outputId, float* interleaved, int frames,
                       CueLayout layout = CueLayout::None);

private:
  bool BeginRender(int outputId);
  void EndRender();
  void WaitOutRender() const;
  void ApplyCommands();
  void MixBlocks(float* interleaved, int frames, CueLayout layout);
  // One block of the master into `master`, and of the headphones when `cue`; the headphones'
  // block, or nothing.
  const float* MixBlock(float* master, int frames, bool cue);
  void WriteMaster(const float* master, int frames);

  const int sampleRate_;
  std::array<std::unique_ptr<MixerChannel>, kMaxChannels> channels_;
  std::array<bool, kMaxChannels> channelTaken_{};  // user-interface thread only
  SpscQueue<ChannelCommand, 1024> commands_;
  struct Motion {
    int channel = 0;
    DeckMotionEvent event;
  };
  SpscQueue<Motion, 256> motions_;
  std::atomic<std::int64_t> motionArrivedNs_{0};
  std::atomic<std::int64_t> motionTakenNs_{0};
  std::atomic<std::int64_t> motionRenderedNs_{0};
  bool motionInRender_ = false;     // audio thread only
  std::uint64_t nextSequence_ = 1;  // user-interface thread only
  std::atomic<std::uint64_t> applied_{0};
  std::atomic<int> activeOutput_{kNoOutput};
  std::atomic<bool> rendering_{false};
  // The last command applied before a render that ended with every channel quiet; kNotQuiet
  // when the last render did not.
  static constexpr std::uint64_t kNotQuiet = UINT64_MAX;
  std::atomic<std::uint64_t> quietThrough_{kNotQuiet};
  MasterTap tap_;
  std::atomic<RecordRing*> recordRing_{nullptr};
  MixLines lines_;
  CueBus cue_;
  float masterBlock_[MixerChannel::kMaxBlockFrames * 2];  // audio thread only
  static_assert(MixLines::kMaxChannels == kMaxChannels);
  Limiter limiter_;  // audio thread only
  PhaseLock phaseLock_;
  static_assert(PhaseLock::kMaxChannels == kMaxChannels);
  // Made on the user-interface thread; the channels use them once handed over.
  std::array<std::unique_ptr<KeyLockStretcher>, kMaxChannels> stretchers_;
};
