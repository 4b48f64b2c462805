#pragma once

#include <cstdint>

class KeyLockStretcher;
class Track;

// One instruction from a player (user-interface thread) to its mixer channel (audio thread).
struct ChannelCommand {
  enum class Kind : std::uint8_t {
    Attach,      // track: start playing from this track's frame 0, halted
    Detach,      // let go of the track
    Run,         // play; `sequence` names this run in the end-of-track report
    Halt,        // pause or stop: fade out and hold the position
    Seek,        // frame: jump there, faded
    SetSpeed,    // value: speed factor, pitch following
    SetGain,     // value: linear volume gain
    SetMute,     // value: 1 muted, 0 audible
    SetLoop,     // value: 1 loops at the end of the track
    SetKeyLock,  // value: 1 keeps the pitch when the speed moves; stretcher: the one to use
    Level,       // value: linear gain bringing the song to the common loudness, before volume
    // Loops and hot cues (looprange.h), where the channel reads the track:
    Jump,       // frame: go there with a crossfade of a few milliseconds, playing on
    SetLoopIn,  // frame: the loop's start, value: its end frame; wraps from now on
    SetRoll,    // as SetLoopIn, and the end of the roll returns where the song would be
    EndLoop,    // plays on past the loop's end (a roll returns where the song would be)
    // For the mixer's phase lock (phaselock.h), never the channel's own:
    SetBeats,  // value: track frames from one beat to the next, 0 no grid; frame: a beat's frame
    Follow,    // value: the channel whose tempo and beats this one follows, -1 none
    RunAt,     // frame: the output frame to run from; `sequence` names the run, as Run's
  };
  Kind kind = Kind::Halt;
  int channel = 0;
  Track* track = nullptr;
  double value = 0;
  std::int64_t frame = 0;
  std::uint64_t sequence = 0;
  KeyLockStretcher* stretcher = nullptr;
};
