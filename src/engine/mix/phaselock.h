#pragma once

#include "engine/mix/channelcommand.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class MixerChannel;

// The beats of a channel's track in the track's own frames: a steady grid.
struct ChannelBeats {
  double beatFrames = 0;   // from one beat to the next; 0: no grid
  double anchorFrame = 0;  // a beat

  bool Valid() const { return beatFrames > 0; }
  double BeatAt(double frame) const { return (frame - anchorFrame) / beatFrames; }
};

// Where a channel plays against the mixer's output clock, as the last render left it.
struct ChannelClock {
  std::int64_t outputFrame = 0;  // output frames rendered so far
  double frame = 0;              // the track frame heard at that output frame
  double step = 0;               // track frames per output frame
  bool running = false;
};

namespace phaselock {

// How many of the follower's beats go to one of the leader's, a power of two: the one that plays
// the follower closest to its own speed (87 follows 174 beat for two, 174 follows 87 two for
// one). `speedForSameBeats` is the follower's speed that would match the leader beat for beat.
double BeatRatio(double speedForSameBeats);
// The follower's distance from the phase of the leader, in follower beats, within half of the
// smallest span that repeats (a beat of the slower of the two): positive when it is ahead.
double PhaseError(double followerBeat, double leaderBeat, double beatRatio);
// The follower's speed: the speed that keeps the leader's tempo, nudged to take the phase error
// away at kGainPerBeat of it per beat, by kMaxNudge of the speed at most.
double NudgedSpeed(double baseSpeed, double phaseErrorBeats);

}  // namespace phaselock

// Sync, on the audio thread: each following channel plays at the tempo of the channel it
// follows and in its phase, its speed corrected before every block from the two channels'
// positions on their grids (a speed correction, never a jump, so it pulls a playing deck in
// without being heard as a skip). A following channel told to run while its leader plays
// waits for the moment its beat falls on the leader's, and any channel can be told to run at an
// output frame: both start sample-exact, a block ending where they begin. After each render the
// channels' clocks are published for the user-interface thread.
//
// Nothing here locks, waits or allocates; the clocks are published through a sequence counter
// the reader retries on.
class PhaseLock {
public:
  static constexpr int kMaxChannels = 8;
  using Channels = std::array<std::unique_ptr<MixerChannel>, kMaxChannels>;
  // A phase error of a quarter beat is nudged away at half a beat per beat at first: within a
  // bar a deck half a beat out is in phase to a fraction of a millisecond.
  static constexpr double kGainPerBeat = 4.0;
  static constexpr double kMaxNudge = 0.2;
  // The nudge's steps: within a few tenths of a millisecond of the phase the speed stands still.
  static constexpr double kNudgeStep = 0.01;
  static constexpr double kMinSpeed = 0.25;
  static constexpr double kMaxSpeed = 4.0;

  explicit PhaseLock(int engineRate) : engineRate_(engineRate) {}

  // Audio thread. Takes the command when it is the phase lock's: SetBeats, Follow, RunAt, and a
  // Run of a following channel whose leader plays (held until its beat). A Halt, Attach or
  // Detach ends a start the channel waits for and goes on to the channel; false for every
  // command the channel itself applies.
  bool Take(const ChannelCommand& command, const Channels& channels);
  // Audio thread, before each block: the channels due start, the followers' speeds are set.
  void BeginBlock(const Channels& channels);
  // The block's length: `frames`, or fewer so that it ends where a waiting channel starts.
  int BlockFrames(int frames) const;
  void EndBlock(int frames) { outputFrame_ += frames; }
  // Audio thread, after each render.
  void Publish(const Channels& channels);

  // Any thread: the channel's clock as the last render left it.
  ChannelClock Clock(int channel) const;

private:
  struct Follower {
    ChannelBeats beats;
    int leader = -1;
    std::int64_t startAt = -1;  // output frame of a waiting start; -1 none
    std::uint64_t startRun = 0;
  };
  struct PublishedClock {
    std::atomic<double> frame{0};
    std::atomic<double> step{0};
    std::atomic<bool> running{false};
  };

  // The follower's speed for the leader's tempo, and how many of its beats go to one of the
  // leader's; false when either has no track or grid.
  bool BaseSpeed(int channel, const Channels& channels, double& speed, double& ratio) const;
  double Step(const MixerChannel& channel) const;
  // Output frames until the follower, standing, is in phase with the leader playing.
  std::int64_t FramesToPhase(int channel, const Channels& channels) const;
  void Steer(int channel, const Channels& channels);

  const int engineRate_;
  std::array<Follower, kMaxChannels> followers_{};
  std::int64_t outputFrame_ = 0;
  std::array<PublishedClock, kMaxChannels> published_{};
  std::atomic<std::int64_t> publishedOutputFrame_{0};
  std::atomic<std::uint64_t> publishSequence_{0};
};
