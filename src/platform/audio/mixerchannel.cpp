/*
 * Plays one attached track into a stereo mix at the engine's rate, resampling from the track's
 * rate times the speed through libsamplerate's callback interface. Apply turns commands into
 * state. MixInto renders a block in segments through RenderSegment, whose resampler pulls decoded
 * frames from the track's cache through PullInput and FillInput. The output is scaled by three
 * ramps: volume, mute and transport. A seek made while sound plays waits in pendingSeek_ until the
 * transport ramp reaches zero, so the jump happens in silence. position_ is the input frame being
 * heard, readFrame_ the next frame fed to the resampler, and publishedPosition_ and endedRun_ are
 * atomics published for readers on other threads.
 */
#include "platform/audio/mixerchannel.h"

#include "platform/audio/track.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The resampler: band-limited sinc interpolation, its cheapest setting, whose distortion stays
// far below what a listener hears (about -100 dB for a 1 kHz tone across the pitch range).
constexpr int kResamplerType = SRC_SINC_FASTEST;
// Input the sinc filter looks ahead, in frames at normal speed.
constexpr int kResamplerLookahead = 64;
}  // namespace

MixerChannel::MixerChannel(int engineSampleRate) : engineRate_(engineSampleRate) {
  int error = 0;
  // Two channels, stereo in and out; the resampler calls PullInput with this channel whenever it
  // needs input.
  resampler_ = src_callback_new(&MixerChannel::PullInput, kResamplerType, 2, &error, this);
}

MixerChannel::~MixerChannel() { src_delete(resampler_); }

void MixerChannel::Apply(const ChannelCommand& command) {
  switch (command.kind) {
    case ChannelCommand::Kind::Attach:
      track_ = command.track;
      trackRate_ = track_->Info().sampleRate;
      running_ = false;
      pendingSeek_ = -1;
      transport_.Jump(0);
      // JumpTo resets the resampler, so no filter history from the previous track leaks into the
      // new one.
      JumpTo(0);
      break;
    case ChannelCommand::Kind::Detach:
      track_ = nullptr;
      running_ = false;
      pendingSeek_ = -1;
      transport_.Jump(0);
      break;
    case ChannelCommand::Kind::Run:
      running_ = true;
      run_ = command.sequence;
      // While a seek waits, the transport stays at zero; MixInto raises it once the jump is done.
      transport_.SetTarget(pendingSeek_ >= 0 ? 0.0f : 1.0f);
      break;
    case ChannelCommand::Kind::Halt:
      running_ = false;
      transport_.SetTarget(0.0f);
      break;
    case ChannelCommand::Kind::Seek:
      if (!track_) {
        break;
      }
      if (IsSilentAndHalted()) {
        JumpTo(std::max<std::int64_t>(0, command.frame));
      } else {
        // Fade out where it plays, jump, fade in: a jump never clicks.
        pendingSeek_ = std::max<std::int64_t>(0, command.frame);
        transport_.SetTarget(0.0f);
        // The seek target is published at once, so readers see where the channel is going while it
        // fades out.
        publishedPosition_.store(static_cast<double>(pendingSeek_), std::memory_order_release);
      }
      break;
    case ChannelCommand::Kind::SetSpeed:
      speed_ = command.value;
      break;
    case ChannelCommand::Kind::SetGain:
      volume_.SetTarget(static_cast<float>(command.value));
      break;
    case ChannelCommand::Kind::SetMute:
      mute_.SetTarget(command.value != 0 ? 0.0f : 1.0f);
      break;
    case ChannelCommand::Kind::SetLoop:
      loop_ = command.value != 0;
      break;
  }
}

bool MixerChannel::IsSilentAndHalted() const {
  return !running_ && transport_.Current() == 0.0f && transport_.IsSteady();
}

// Output frames per input frame: with an engine at 48000 Hz, a track at 44100 Hz and speed 1, this
// gives about 1.088.
double MixerChannel::Ratio() const { return engineRate_ / (trackRate_ * speed_); }

std::int64_t MixerChannel::EndFrame() const { return track_->Cache().EndFrame(); }

int MixerChannel::InputFramesFor(int outputFrames) const {
  const double ratio = Ratio();
  // With 512 output frames at ratio 1.088: 512/1.088 is about 470.4, plus 64 frames of lookahead,
  // rounded up to 535, plus two input blocks. Below ratio 1 the lookahead grows, to 128 at 0.5.
  return static_cast<int>(std::ceil(outputFrames / ratio + kResamplerLookahead / std::min(ratio, 1.0))) +
         2 * kInputFrames;
}

void MixerChannel::JumpTo(std::int64_t frame) {
  // Clearing the filter keeps frames from before the jump from bleeding into the sound after it.
  src_reset(resampler_);
  readFrame_ = frame;
  position_ = static_cast<double>(frame);
  lastRatio_ = Ratio();
  publishedPosition_.store(position_, std::memory_order_release);
}

bool MixerChannel::IsReadyFor(int frames) const {
  if (!track_ || IsSilentAndHalted()) {
    return true;
  }
  const DecodeCache& cache = track_->Cache();
  const int needed = InputFramesFor(frames);
  // Both the current read frame and a pending seek's target must be decoded, because the jump may
  // happen inside this block.
  return cache.Contains(readFrame_, needed) &&
         (pendingSeek_ < 0 || cache.Contains(pendingSeek_, needed));
}

void MixerChannel::MixInto(float* mix, int frames) {
  if (!track_) {
    return;
  }
  int done = 0;
  while (done < frames) {
    if (pendingSeek_ >= 0 && transport_.Current() == 0.0f) {
      JumpTo(pendingSeek_);
      pendingSeek_ = -1;
      transport_.SetTarget(running_ ? 1.0f : 0.0f);
    }
    if (IsSilentAndHalted()) {
      break;
    }
    int segment = frames - done;
    if (pendingSeek_ >= 0) {
      // While a seek waits, a segment ends where the fade-out ends (at least one frame), so the
      // jump falls at the right frame within the block.
      segment = std::min(segment, std::max(1, transport_.RemainingFrames()));
    }
    if (!track_->Cache().Contains(readFrame_, InputFramesFor(segment))) {
      // Not decoded yet (a jump far away on a slow disk): silence until it is, then fade in.
      starvations_.fetch_add(1, std::memory_order_relaxed);
      // The transport drops to zero at once and fades in again when the data arrive; the rest of
      // the block is left unmixed.
      transport_.Jump(0.0f);
      transport_.SetTarget(running_ ? 1.0f : 0.0f);
      break;
    }
    RenderSegment(mix + 2 * done, segment);
    done += segment;
  }
  track_->SetPlayFocus(static_cast<std::int64_t>(position_));
  publishedPosition_.store(pendingSeek_ >= 0 ? static_cast<double>(pendingSeek_) : position_,
                           std::memory_order_release);
}

void MixerChannel::RenderSegment(float* mix, int frames) {
  const double startRatio = lastRatio_;
  const double ratio = Ratio();
  const long made = src_callback_read(resampler_, ratio, frames, output_);
  if (made < frames) {
    // A short read from the resampler is padded with silence, so the gain loops only read samples
    // that were set.
    std::fill(output_ + 2 * std::max(0L, made), output_ + 2 * frames, 0.0f);
  }
  lastRatio_ = ratio;
  // When all three ramps rest, one product serves the whole block, and a zero gain skips the
  // mixing.
  if (volume_.IsSteady() && mute_.IsSteady() && transport_.IsSteady()) {
    const float gain = volume_.Current() * mute_.Current() * transport_.Current();
    if (gain != 0.0f) {
      for (int i = 0; i < 2 * frames; ++i) {
        mix[i] += gain * output_[i];
      }
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      // Next advances each ramp by one frame, so the gain changes smoothly across the segment.
      const float gain = volume_.Next() * mute_.Next() * transport_.Next();
      mix[2 * i] += gain * output_[2 * i];
      mix[2 * i + 1] += gain * output_[2 * i + 1];
    }
  }
  AdvancePosition(frames, startRatio);
}

// The resampler moves its ratio in a straight line across a block, so the input consumed is the
// block's length times the mean of the two steps.
void MixerChannel::AdvancePosition(int frames, double startRatio) {
  // From ratio 1.0 to 2.0 over 100 frames: 100 × 0.5 × (1 + 0.5) = 75 input frames.
  position_ += frames * 0.5 * (1.0 / startRatio + 1.0 / lastRatio_);
  const std::int64_t end = EndFrame();
  if (end == DecodeCache::kUnknownEnd || position_ < static_cast<double>(end)) {
    return;
  }
  if (loop_ && end > 0) {
    // A looping channel wraps around: with an end of 1000, position 1010 becomes 10.
    position_ = std::fmod(position_, static_cast<double>(end));
    return;
  }
  running_ = false;
  transport_.Jump(0.0f);
  position_ = static_cast<double>(end);
  // Stores the sequence of the run that reached the end.
  endedRun_.store(run_, std::memory_order_release);
}

long MixerChannel::PullInput(void* self, float** data) {
  auto* channel = static_cast<MixerChannel*>(self);
  *data = channel->input_;
  return channel->FillInput();
}

// Hands the resampler its next input: decoded frames, silence after the end (which lets the
// filter's tail out), or the start again when looping.
long MixerChannel::FillInput() {
  int filled = 0;
  while (filled < kInputFrames) {
    const std::int64_t end = EndFrame();
    if (readFrame_ >= end) {
      if (loop_ && end > 0) {
        readFrame_ = 0;
        continue;
      }
      std::fill(input_ + 2 * filled, input_ + 2 * kInputFrames, 0.0f);
      // readFrame_ moves past the end, so later calls keep feeding silence that lets the filter's
      // tail out.
      readFrame_ += kInputFrames - filled;
      break;
    }
    const int wanted = static_cast<int>(std::min<std::int64_t>(kInputFrames - filled, end - readFrame_));
    const int copied = track_->Cache().Copy(readFrame_, input_ + 2 * filled, wanted);
    // Frames not yet decoded become silence and count as a starvation.
    if (copied < wanted) {
      std::fill(input_ + 2 * (filled + copied), input_ + 2 * (filled + wanted), 0.0f);
      starvations_.fetch_add(1, std::memory_order_relaxed);
    }
    readFrame_ += wanted;
    filled += wanted;
  }
  // The full block count is always reported, padded or not.
  return kInputFrames;
}
