#include "engine/mix/mixerchannel.h"

#include "engine/decode/track.h"
#include "engine/mix/keylockstretcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

MixerChannel::MixerChannel(int engineSampleRate) : engineRate_(engineSampleRate) {}

// A level ramps only while it can be heard. Commands that reach a silent channel together with
// its start (a song loaded and played at once, or while the device rested) must not make the
// first sound ramp from an old level.
void MixerChannel::SetLevel(GainRamp& level, float value) {
  if (IsSilentAndHalted()) {
    level.Jump(value);
  } else {
    level.SetTarget(value);
  }
}

void MixerChannel::Apply(const ChannelCommand& command) {
  switch (command.kind) {
    case ChannelCommand::Kind::Attach:
      track_ = command.track;
      trackRate_ = track_->Info().sampleRate;
      running_ = false;
      pendingSeek_ = -1;
      loopRange_.Clear();
      pendingJump_ = -1;
      jumpFadeDone_ = kJumpFadeFrames;
      transport_.Jump(0);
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
      pendingJump_ = -1;
      if (IsSilentAndHalted()) {
        JumpTo(std::max<std::int64_t>(0, command.frame));
      } else {
        // Fade out where it plays, jump, fade in: a jump never clicks.
        pendingSeek_ = std::max<std::int64_t>(0, command.frame);
        transport_.SetTarget(0.0f);
        publishedPosition_.store(static_cast<double>(pendingSeek_), std::memory_order_release);
      }
      break;
    case ChannelCommand::Kind::SetSpeed:
      speed_ = command.value;
      break;
    case ChannelCommand::Kind::SetGain:
      SetLevel(volume_, static_cast<float>(command.value));
      break;
    case ChannelCommand::Kind::SetMute:
      SetLevel(mute_, command.value != 0 ? 0.0f : 1.0f);
      break;
    case ChannelCommand::Kind::SetLoop:
      loop_ = command.value != 0;
      break;
    case ChannelCommand::Kind::SetKeyLock:
      keyLock_ = command.value != 0;
      if (command.stretcher) {
        stretcher_ = command.stretcher;
      }
      break;
    case ChannelCommand::Kind::Level:
      SetLevel(leveling_, static_cast<float>(command.value));
      break;
    case ChannelCommand::Kind::Jump:
    case ChannelCommand::Kind::SetLoopIn:
    case ChannelCommand::Kind::SetRoll:
    case ChannelCommand::Kind::EndLoop:
      if (track_) {
        ApplyLoop(command);
      }
      break;
    case ChannelCommand::Kind::SetBeats:
    case ChannelCommand::Kind::Follow:
    case ChannelCommand::Kind::RunAt:
      break;  // the mixer's phase lock takes these
  }
}

bool MixerChannel::IsSilentAndHalted() const {
  return !running_ && transport_.Current() == 0.0f && transport_.IsSteady();
}

double MixerChannel::Step() const { return trackRate_ * speed_ * bend_ / engineRate_; }

std::int64_t MixerChannel::EndFrame() const { return track_->Cache().EndFrame(); }

// The resampler reads whole pieces, and its kernel reaches half its length past the position;
// the stretcher reads further ahead still.
int MixerChannel::InputFramesFor(int outputFrames) const {
  return static_cast<int>(std::ceil(outputFrames * Step())) + Resampler::kTaps +
         2 * Resampler::kReadFrames + (stretched_ ? KeyLockStretcher::kMaxLeadFrames : 0);
}

std::int64_t MixerChannel::ReadFrame() const { return stretched_ ? stretchReadFrame_ : readFrame_; }

// Both paths start again at `frame`, forgetting what they held, so nothing of the sound before
// the jump is heard after it; the path the speed and key lock call for plays at once.
void MixerChannel::JumpTo(std::int64_t frame) {
  frame = loopRange_.Wrapped(frame);  // while a loop plays, a place past its end lies in it
  resampler_.Reset();
  readFrame_ = frame;
  seamUntil_ = stretchSeamUntil_ = -1;
  if (stretcher_) {
    stretcher_->Reset();
    stretchReadFrame_ = frame;
  }
  stretched_ = WantsStretch();
  stretchedShare_.Jump(stretched_ ? 1.0f : 0.0f);
  position_ = static_cast<double>(frame);
  lastStep_ = Step();
  publishedPosition_.store(position_, std::memory_order_release);
}

bool MixerChannel::IsReadyFor(int frames) const {
  if (!track_ || IsSilentAndHalted()) {
    return true;
  }
  const DecodeCache& cache = track_->Cache();
  const int needed = InputFramesFor(frames);
  return cache.Contains(ReadFrame(), needed) &&
         (pendingSeek_ < 0 || cache.Contains(pendingSeek_, needed)) &&
         (pendingJump_ < 0 || cache.Contains(pendingJump_, needed));
}

void MixerChannel::MixInto(float* mix, int frames, float* preFader) {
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
    TakePendingJump(frames - done);
    int segment = frames - done;
    if (pendingSeek_ >= 0) {
      segment = std::min(segment, std::max(1, transport_.RemainingFrames()));
    }
    if (!track_->Cache().Contains(ReadFrame(), InputFramesFor(segment))) {
      // Not decoded yet (a jump far away on a slow disk): silence until it is, then fade in.
      starvations_.fetch_add(1, std::memory_order_relaxed);
      transport_.Jump(0.0f);
      transport_.SetTarget(running_ ? 1.0f : 0.0f);
      break;
    }
    RenderSegment(mix + 2 * done, preFader ? preFader + 2 * done : nullptr, segment);
    done += segment;
  }
  // The loader decodes ahead of where the resampler reads, not of the play position: slowed
  // down on a looping track, the reading wraps to the start while the position is still at the
  // end, and only decoding from the reading brings the start back in.
  track_->SetPlayFocus(ReadFrame());
  publishedPosition_.store(pendingSeek_ >= 0 ? static_cast<double>(pendingSeek_) : position_,
                           std::memory_order_release);
}

// Key lock plays the stretched path only where it changes something: at normal speed the
// plain path is the same sound for less.
bool MixerChannel::WantsStretch() const { return keyLock_ && stretcher_ && speed_ != 1.0; }

// The path coming in starts where the sound is heard now, so the crossfade joins two renderings
// of the same moment of the song.
void MixerChannel::SwitchPath() {
  stretched_ = !stretched_;
  const auto frame = static_cast<std::int64_t>(std::llround(position_));
  if (stretched_) {
    stretcher_->Reset();
    stretchReadFrame_ = frame;
    stretchSeamUntil_ = -1;
  } else {
    resampler_.Reset();
    readFrame_ = frame;
    seamUntil_ = -1;
  }
  stretchedShare_.SetTarget(stretched_ ? 1.0f : 0.0f);
}

void MixerChannel::RenderPlain(float* out, int frames, double startStep) {
  if (speed_ == 1.0 && startStep == lastStep_) {
    // Normal speed: the step is the ratio of the two rates, which the resampler keeps exact.
    resampler_.Render(out, frames, Resampler::Ratio{static_cast<int>(trackRate_), engineRate_});
  } else {
    resampler_.Render(out, frames, startStep, lastStep_);
  }
}

void MixerChannel::RenderStretched(float* out, int frames) {
  stretcher_->Render(out, frames, speed_,
                     Resampler::Ratio{static_cast<int>(trackRate_), engineRate_}, stretchSource_);
}

// Fills output_ from the path in use, or from both while a switch crossfades them.
void MixerChannel::RenderSound(int frames, double startStep) {
  // A switch waits for the crossfade under way to end: the path going out is still heard.
  if (WantsStretch() != stretched_ && stretchedShare_.IsSteady()) {
    SwitchPath();
  }
  if (stretchedShare_.IsSteady()) {
    if (stretched_) {
      RenderStretched(output_, frames);
    } else {
      RenderPlain(output_, frames, startStep);
    }
    return;
  }
  RenderPlain(output_, frames, startStep);
  RenderStretched(stretchedOutput_, frames);
  for (int i = 0; i < frames; ++i) {
    const float share = stretchedShare_.Next();
    for (int side = 2 * i; side < 2 * i + 2; ++side) {
      output_[side] += share * (stretchedOutput_[side] - output_[side]);
    }
  }
}

// A wheel let go: the channel's own path starts where the platter left the sound.
void MixerChannel::FollowPlatter(int frames) {
  bend_ = platter_.Bend(frames);
  if (platter_.TakeRelease()) {
    JumpTo(std::max<std::int64_t>(0, std::llround(position_)));
  }
}

void MixerChannel::RenderSegment(float* mix, float* preFader, int frames) {
  FollowPlatter(frames);
  const double startStep = lastStep_;
  lastStep_ = Step();
  platterMoved_.reset();
  if (platter_.Holds()) {
    platterMoved_ = platter_.Render(output_, frames, position_, trackRate_, track_->Cache());
  } else {
    RenderSound(frames, startStep);
  }
  BlendJumpTail(frames);
  ApplyLeveling(frames);
  if (preFader) {
    AddPreFader(preFader, frames);  // before the transport ramp below moves on
  }
  if (volume_.IsSteady() && mute_.IsSteady() && transport_.IsSteady()) {
    const float gain = volume_.Current() * mute_.Current() * transport_.Current();
    if (gain != 0.0f) {
      for (int i = 0; i < 2 * frames; ++i) {
        mix[i] += gain * output_[i];
      }
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      const float gain = volume_.Next() * mute_.Next() * transport_.Next();
      mix[2 * i] += gain * output_[2 * i];
      mix[2 * i + 1] += gain * output_[2 * i + 1];
    }
  }
  AdvancePosition(frames, startStep);
}

// The song's level correction goes into its sound itself, so the master and the headphones both
// hear the levelled song.
void MixerChannel::ApplyLeveling(int frames) {
  if (leveling_.IsSteady()) {
    const float gain = leveling_.Current();
    if (gain != 1.0f) {
      for (int i = 0; i < 2 * frames; ++i) {
        output_[i] *= gain;
      }
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const float gain = leveling_.Next();
    output_[2 * i] *= gain;
    output_[2 * i + 1] *= gain;
  }
}

// The headphones hear the channel before its volume and mute, with its starts, stops and jumps
// ramped as on the master.
void MixerChannel::AddPreFader(float* preFader, int frames) {
  if (transport_.IsSteady()) {
    const float gain = transport_.Current();
    for (int i = 0; i < 2 * frames; ++i) {
      preFader[i] += gain * output_[i];
    }
    return;
  }
  GainRamp transport = transport_;  // the master's pass below advances the real one
  for (int i = 0; i < frames; ++i) {
    const float gain = transport.Next();
    preFader[2 * i] += gain * output_[2 * i];
    preFader[2 * i + 1] += gain * output_[2 * i + 1];
  }
}

// The resampler moves its step in a straight line across a block, so the input consumed is the
// block's length times the mean of the two steps.
void MixerChannel::AdvancePosition(int frames, double startStep) {
  const double advanced = platterMoved_.value_or(frames * 0.5 * (startStep + lastStep_));
  position_ = std::max(0.0, loopRange_.WrappedPosition(position_, position_ + advanced));
  loopRange_.AdvanceRoll(advanced);
  const std::int64_t end = EndFrame();
  if (end == DecodeCache::kUnknownEnd || position_ < static_cast<double>(end)) {
    return;
  }
  if (loop_ && end > 0) {
    position_ = std::fmod(position_, static_cast<double>(end));
    return;
  }
  running_ = false;
  transport_.Jump(0.0f);
  position_ = static_cast<double>(end);
  endedRun_.store(run_, std::memory_order_release);
}

void MixerChannel::Read(float* interleavedStereo, int frames) {
  ReadAt(readFrame_, seamUntil_, interleavedStereo, frames);
}

void MixerChannel::ReadAt(std::int64_t& readFrame, std::int64_t& seamUntil,
                          float* interleavedStereo, int frames) {
  int filled = 0;
  while (filled < frames) {
    const std::int64_t wrapped = loopRange_.Wrapped(readFrame);
    if (wrapped != readFrame) {
      readFrame = wrapped;
      seamUntil = loopRange_.Start() + loopRange_.SeamFrames();
    }
    const std::int64_t end = EndFrame();
    if (readFrame >= end) {
      if (loop_ && end > 0) {
        readFrame = 0;
        continue;
      }
      std::fill(interleavedStereo + 2 * filled, interleavedStereo + 2 * frames, 0.0f);
      readFrame += frames - filled;
      break;
    }
    const int wanted = loopRange_.FramesBeforeEnd(
        readFrame, static_cast<int>(std::min<std::int64_t>(frames - filled, end - readFrame)));
    float* into = interleavedStereo + 2 * filled;
    CopyFrames(readFrame, into, wanted);
    if (readFrame < seamUntil && readFrame >= loopRange_.Start()) {
      // Just past the wrap: the start fades in over what would have followed the end (silence
      // after the song's end, or where it is not decoded).
      const int offset = static_cast<int>(readFrame - loopRange_.Start());
      const int blended = static_cast<int>(std::min<std::int64_t>(wanted, seamUntil - readFrame));
      const int copied = track_->Cache().Copy(loopRange_.End() + offset, seamTail_, blended);
      std::fill(seamTail_ + 2 * copied, seamTail_ + 2 * blended, 0.0f);
      loopRange_.BlendSeam(into, seamTail_, offset, blended);
    } else {
      seamUntil = -1;
    }
    readFrame += wanted;
    filled += wanted;
  }
}

void MixerChannel::CopyFrames(std::int64_t frame, float* interleavedStereo, int frames) {
  const int copied = track_->Cache().Copy(frame, interleavedStereo, frames);
  if (copied < frames) {
    std::fill(interleavedStereo + 2 * copied, interleavedStereo + 2 * frames, 0.0f);
    starvations_.fetch_add(1, std::memory_order_relaxed);
  }
}

// The frame the paths in use read next: the one playing, and both while key lock crossfades.
std::int64_t MixerChannel::FurthestReading() const {
  return stretchedShare_.IsSteady() ? ReadFrame() : std::max(readFrame_, stretchReadFrame_);
}

std::int64_t MixerChannel::NearestReading() const {
  return stretchedShare_.IsSteady() ? ReadFrame() : std::min(readFrame_, stretchReadFrame_);
}

void MixerChannel::ApplyLoop(const ChannelCommand& command) {
  if (command.kind == ChannelCommand::Kind::Jump) {
    const std::int64_t frame = std::max<std::int64_t>(0, command.frame);
    // A faded jump under way goes there instead.
    (pendingSeek_ >= 0 ? pendingSeek_ : pendingJump_) = frame;
  } else if (command.kind == ChannelCommand::Kind::EndLoop) {
    EndLoop();
  } else {
    const double heard = pendingJump_ >= 0 ? static_cast<double>(pendingJump_) : position_;
    const std::optional<double> rolling = loopRange_.RollFrame();
    loopRange_.Set(command.frame, static_cast<std::int64_t>(command.value),
                   static_cast<int>(trackRate_));
    seamUntil_ = stretchSeamUntil_ = -1;
    // A roll changed in size keeps where the song would have been.
    loopRange_.SetRoll(command.kind == ChannelCommand::Kind::SetRoll
                           ? std::optional<double>(rolling.value_or(heard))
                           : std::nullopt);
    if (heard >= static_cast<double>(loopRange_.End())) {
      // Heard past the loop (a reloop, a halved loop): into the loop, on the same beat of it.
      pendingJump_ = loopRange_.Wrapped(std::llround(heard));
    } else if (pendingJump_ < 0 && FurthestReading() > loopRange_.End()) {
      // The reading ran ahead past the end: it starts again where the sound is heard.
      pendingJump_ = std::llround(position_);
    }
  }
  if (pendingJump_ >= 0 && IsSilentAndHalted()) {
    JumpTo(pendingJump_);  // nothing is heard: the place moves at once
    pendingJump_ = -1;
  }
}

// A roll returns where the song would have been; a loop plays on from where it is heard, the
// reading that has wrapped ahead of it going back there.
void MixerChannel::EndLoop() {
  if (!loopRange_.IsActive()) {
    return;
  }
  const std::optional<double> rolled = loopRange_.RollFrame();
  const bool readingWrapped = NearestReading() < position_;
  loopRange_.Clear();
  seamUntil_ = stretchSeamUntil_ = -1;
  if (rolled) {
    pendingJump_ = std::llround(*rolled);
  } else if (readingWrapped && pendingJump_ < 0) {
    pendingJump_ = std::llround(position_);
  }
}

void MixerChannel::TakePendingJump(int frames) {
  if (pendingJump_ < 0 || !track_->Cache().Contains(pendingJump_, InputFramesFor(frames))) {
    return;  // the sound before the jump plays on until its target is decoded
  }
  // The sound before the jump is rendered on for the crossfade, a fade under way finished in it.
  const double startStep = lastStep_;
  lastStep_ = Step();
  RenderSound(kJumpFadeFrames, startStep);
  BlendJumpTail(kJumpFadeFrames);
  std::copy(output_, output_ + 2 * kJumpFadeFrames, jumpTail_);
  JumpTo(pendingJump_);
  pendingJump_ = -1;
  jumpFadeDone_ = 0;
}

void MixerChannel::BlendJumpTail(int frames) {
  if (jumpFadeDone_ >= kJumpFadeFrames) {
    return;
  }
  const int blended = std::min(frames, kJumpFadeFrames - jumpFadeDone_);
  CrossfadeInto(output_, jumpTail_ + 2 * jumpFadeDone_, jumpFadeDone_, blended, kJumpFadeFrames);
  jumpFadeDone_ += blended;
}
