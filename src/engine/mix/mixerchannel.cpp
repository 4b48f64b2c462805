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
  resampler_.Reset();
  readFrame_ = frame;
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
         (pendingSeek_ < 0 || cache.Contains(pendingSeek_, needed));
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
  } else {
    resampler_.Reset();
    readFrame_ = frame;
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
  position_ = std::max(0.0, position_ + advanced);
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
  ReadAt(readFrame_, interleavedStereo, frames);
}

void MixerChannel::ReadAt(std::int64_t& readFrame, float* interleavedStereo, int frames) {
  int filled = 0;
  while (filled < frames) {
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
    const int wanted = static_cast<int>(std::min<std::int64_t>(frames - filled, end - readFrame));
    const int copied = track_->Cache().Copy(readFrame, interleavedStereo + 2 * filled, wanted);
    if (copied < wanted) {
      std::fill(interleavedStereo + 2 * (filled + copied),
                interleavedStereo + 2 * (filled + wanted), 0.0f);
      starvations_.fetch_add(1, std::memory_order_relaxed);
    }
    readFrame += wanted;
    filled += wanted;
  }
}
