#pragma once

#include "platform/deckmotion.h"

#include <cstdint>
#include <vector>

class DecodeCache;

// A deck's platter under a jog wheel, on the audio thread. Untouched, a turning wheel nudges:
// the deck's speed bends with how fast the wheel turns and comes back when it stops. Touched
// (or turned as a scratch wheel), the deck follows the wheel: the sound plays at the speed the
// wheel moves, backwards and standing still too (-4 to 4 times the deck's normal speed), and a
// change of direction glides through zero; on release the deck goes back to its own speed.
//
// While it holds the deck the platter renders the sound itself, reading the decoded track at
// any position with cubic interpolation (a scratch needs no more); the channel's own path takes
// over again where the platter let go. All memory is taken at construction.
class Platter {
public:
  // A wheel of 128 ticks a turn on a record at 33 1/3 turns a minute.
  static constexpr double kTicksPerTurn = 128;
  static constexpr double kSecondsPerTurn = 1.8;
  static constexpr double kMaxSpeed = 4;
  static constexpr int kMaxBlockFrames = 1024;

  explicit Platter(int engineRate);

  void Move(const DeckMotionEvent& event);
  // The deck follows the wheel (rendered by Render), not its own speed.
  bool Holds() const { return touched_ || scratchRestFrames_ > 0; }
  // The nudge's factor on the deck's speed for the next block of `frames`: 1 while the wheel
  // rests.
  double Bend(int frames);
  // True once after the platter let the deck go: the channel's own path starts again there.
  bool TakeRelease();
  // Renders `frames` stereo frames following the wheel from `position` (a frame of the track
  // at `trackRate`); returns the track frames moved, negative backwards.
  double Render(float* interleavedStereo, int frames, double position, double trackRate,
                const DecodeCache& cache);
  // The speed the platter played at, as a factor of the track's normal speed.
  double Speed() const { return speed_; }

private:
  void Read(const DecodeCache& cache, std::int64_t first, int frames);

  const int engineRate_;
  bool touched_ = false;
  bool released_ = false;
  int scratchRestFrames_ = 0;  // a scratch wheel holds the deck until it has rested this long
  double pendingTicks_ = 0;    // turned since the last block
  bool hasTarget_ = false;
  double targetTicks_ = 0;     // where the wheel has taken the record, in ticks from the touch
  double heldTicks_ = 0;       // where the sound is, in the same ticks
  double speed_ = 0;           // the platter's speed, track frames per track frame at normal speed
  double nudge_ = 0;           // the nudge's share of the speed
  std::vector<float> window_;  // the track frames one block reads, stereo
};
