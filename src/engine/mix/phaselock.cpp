/*
 * Implements sync for up to eight channels from pure helpers for beat ratio, phase error and
 * nudged speed. PhaseLock keeps one Follower per channel (grid, leader, waiting start) and an
 * output clock that EndBlock advances. Take claims commands, and BeginBlock starts due channels
 * and then steers each follower's speed from both channels' heard frames on their grids.
 * BlockFrames shortens a block so that it ends exactly at a waiting start. Publish writes each
 * channel's clock under a sequence counter, odd while writing, and Clock retries until it reads a
 * steady, even count.
 */
#include "engine/mix/phaselock.h"

#include "engine/mix/mixerchannel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace phaselock {

double BeatRatio(double speedForSameBeats) {
  // Rounding in log2 picks the power of two nearest in octaves: a follower at 87 under a leader at
  // 174 gives 2, log2 1, ratio 0.5; a value of 1.5 (log2 about 0.585) also rounds to ratio 0.5.
  return std::exp2(-std::round(std::log2(speedForSameBeats)));
}

double PhaseError(double followerBeat, double leaderBeat, double beatRatio) {
  // Beat for beat the span is a beat; beat for two (the follower half the leader's tempo) it is
  // one of the leader's beats, two for one one of the follower's: either way a beat of the
  // slower, counted in follower beats.
  const double span = std::min(1.0, beatRatio);
  const double distance = followerBeat - beatRatio * leaderBeat;
  // Subtracting the nearest multiple of the span folds the distance into [-span/2, span/2]: with
  // ratio 0.5 and distance 0.3, round(0.6) is 1, giving -0.2.
  return distance - span * std::round(distance / span);
}

double NudgedSpeed(double baseSpeed, double phaseErrorBeats) {
  // The nudge moves in steps: key lock's stretcher loses a little of its timing at each change
  // of speed, and a speed that changed at every block would drift the heard beat away.
  const double nudge = std::clamp(-PhaseLock::kGainPerBeat * phaseErrorBeats, -PhaseLock::kMaxNudge,
                                  PhaseLock::kMaxNudge);
  // An error of 0.012 beats gives a nudge of -0.048, which rounds to -5 steps, so the speed
  // becomes 0.95 of the base; an error of 0.1 clamps at -0.2.
  return baseSpeed * (1 + PhaseLock::kNudgeStep * std::round(nudge / PhaseLock::kNudgeStep));
}

}  // namespace phaselock

bool PhaseLock::Take(const ChannelCommand& command, const Channels& channels) {
  Follower& follower = followers_[command.channel];
  switch (command.kind) {
    case ChannelCommand::Kind::SetBeats:
      follower.beats = {command.value, static_cast<double>(command.frame)};
      return true;
    case ChannelCommand::Kind::Follow: {
      const int leader = static_cast<int>(command.value);
      follower.leader =
          leader >= 0 && leader < kMaxChannels && leader != command.channel ? leader : -1;
      return true;
    }
    case ChannelCommand::Kind::RunAt:
      // A frame already past starts at the next block instead of never.
      follower.startAt = std::max(command.frame, outputFrame_);
      follower.startRun = command.sequence;
      return true;
    case ChannelCommand::Kind::Run: {
      const std::int64_t wait = FramesToPhase(command.channel, channels);
      // Without leader, grid or a playing leader, the Run goes on to the channel and starts at
      // once.
      if (wait < 0) {
        follower.startAt = -1;
        return false;
      }
      // A wait of 0 makes the next BeginBlock start the channel.
      follower.startAt = outputFrame_ + wait;
      follower.startRun = command.sequence;
      return true;
    }
    case ChannelCommand::Kind::Halt:
    case ChannelCommand::Kind::Attach:
    case ChannelCommand::Kind::Detach:
      // Returned false so the channel applies the command as well.
      follower.startAt = -1;
      return false;
    default:
      return false;
  }
}

double PhaseLock::Step(const MixerChannel& channel) const {
  // Track frames per output frame: speed 1, a 44100 track on a 48000 engine gives 0.91875.
  return channel.Speed() * channel.TrackRate() / engineRate_;
}

bool PhaseLock::BaseSpeed(int channel, const Channels& channels, double& speed,
                          double& ratio) const {
  const Follower& follower = followers_[channel];
  if (follower.leader < 0) {
    return false;
  }
  const MixerChannel& self = *channels[channel];
  const MixerChannel& leader = *channels[follower.leader];
  const ChannelBeats& leaderBeats = followers_[follower.leader].beats;
  if (!follower.beats.Valid() || !leaderBeats.Valid() || self.TrackRate() <= 0 ||
      leader.TrackRate() <= 0) {
    return false;
  }
  // Beats per output frame: the leader's as it plays, the follower's at normal speed.
  const double leaderBeatsPerFrame = Step(leader) / leaderBeats.beatFrames;
  const double ownBeatsPerFrame = self.TrackRate() / engineRate_ / follower.beats.beatFrames;
  const double sameBeats = leaderBeatsPerFrame / ownBeatsPerFrame;
  // Rejects zero, negative, NaN and infinite ratios, such as a leader at speed 0.
  if (!(sameBeats > 0) || !std::isfinite(sameBeats)) {
    return false;
  }
  ratio = phaselock::BeatRatio(sameBeats);
  speed = std::clamp(ratio * sameBeats, kMinSpeed, kMaxSpeed);
  return true;
}

std::int64_t PhaseLock::FramesToPhase(int channel, const Channels& channels) const {
  double speed = 0;
  double ratio = 1;
  if (!BaseSpeed(channel, channels, speed, ratio)) {
    return -1;
  }
  const Follower& follower = followers_[channel];
  const MixerChannel& leader = *channels[follower.leader];
  if (!leader.IsRunning()) {
    return -1;
  }
  const ChannelBeats& leaderBeats = followers_[follower.leader].beats;
  const double followerBeat = follower.beats.BeatAt(channels[channel]->HeardFrame());
  const double leaderBeat = leaderBeats.BeatAt(leader.HeardFrame());
  // The leader's beats, in follower beats, pass at this many per output frame; the follower
  // starts once they have covered the distance to its phase.
  const double beatsPerFrame = ratio * Step(leader) / leaderBeats.beatFrames;
  const double span = std::min(1.0, ratio);
  const double distance = followerBeat - ratio * leaderBeat;
  // Floor, not round: the follower stands, so only the distance ahead in [0, span) can close;
  // distance -0.25 with span 1 gives 0.75.
  const double ahead = distance - span * std::floor(distance / span);
  return std::llround(ahead / beatsPerFrame);
}

void PhaseLock::Steer(int channel, const Channels& channels) {
  double speed = 0;
  double ratio = 1;
  if (!BaseSpeed(channel, channels, speed, ratio)) {
    return;
  }
  const Follower& follower = followers_[channel];
  MixerChannel& self = *channels[channel];
  const MixerChannel& leader = *channels[follower.leader];
  // A standing follower keeps the unnudged base speed, so it is at tempo when it starts.
  if (self.IsRunning() && leader.IsRunning()) {
    const double error =
        phaselock::PhaseError(follower.beats.BeatAt(self.HeardFrame()),
                              followers_[follower.leader].beats.BeatAt(leader.HeardFrame()), ratio);
    speed = std::clamp(phaselock::NudgedSpeed(speed, error), kMinSpeed, kMaxSpeed);
  }
  // Only a changed speed is sent, so a steady nudge issues no command.
  if (speed != self.Speed()) {
    ChannelCommand setSpeed{ChannelCommand::Kind::SetSpeed, channel, nullptr, speed};
    self.Apply(setSpeed);
  }
}

void PhaseLock::BeginBlock(const Channels& channels) {
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    Follower& follower = followers_[channel];
    // BlockFrames ended the previous block at startAt, so it equals the output frame here; the
    // channel starts before Steer so it is steered in this block.
    if (follower.startAt >= 0 && follower.startAt <= outputFrame_) {
      follower.startAt = -1;
      ChannelCommand run{ChannelCommand::Kind::Run, channel};
      // The start carries the sequence of the command that asked for it.
      run.sequence = follower.startRun;
      channels[channel]->Apply(run);
    }
    Steer(channel, channels);
  }
}

int PhaseLock::BlockFrames(int frames) const {
  std::int64_t until = frames;
  for (const Follower& follower : followers_) {
    if (follower.startAt > outputFrame_) {
      // A 512-frame block with a start 100 frames away becomes 100 frames.
      until = std::min(until, follower.startAt - outputFrame_);
    }
  }
  return static_cast<int>(until);
}

void PhaseLock::Publish(const Channels& channels) {
  const std::uint64_t sequence = publishSequence_.load(std::memory_order_relaxed);
  publishSequence_.store(sequence + 1, std::memory_order_relaxed);
  // Orders the odd count before the clock stores, so a reader seeing new data also sees the count
  // changed.
  std::atomic_thread_fence(std::memory_order_release);
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    const MixerChannel& one = *channels[channel];
    published_[channel].frame.store(one.HeardFrame(), std::memory_order_relaxed);
    published_[channel].step.store(Step(one), std::memory_order_relaxed);
    published_[channel].running.store(one.IsRunning(), std::memory_order_relaxed);
  }
  publishedOutputFrame_.store(outputFrame_, std::memory_order_relaxed);
  // The release store makes every clock visible together with the even count.
  publishSequence_.store(sequence + 2, std::memory_order_release);
}

ChannelClock PhaseLock::Clock(int channel) const {
  ChannelClock clock;
  for (;;) {
    const std::uint64_t before = publishSequence_.load(std::memory_order_acquire);
    clock.outputFrame = publishedOutputFrame_.load(std::memory_order_relaxed);
    clock.frame = published_[channel].frame.load(std::memory_order_relaxed);
    clock.step = published_[channel].step.load(std::memory_order_relaxed);
    clock.running = published_[channel].running.load(std::memory_order_relaxed);
    // Keeps the clock loads before the second count load, so a publication overlapping the reads
    // is caught.
    std::atomic_thread_fence(std::memory_order_acquire);
    // An odd count is a publication under way; a changed one, a publication in between.
    if (before % 2 == 0 && publishSequence_.load(std::memory_order_relaxed) == before) {
      return clock;
    }
  }
}
