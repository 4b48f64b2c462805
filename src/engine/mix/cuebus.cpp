/*
 * Builds the headphone signal one block at a time. BeginBlock clears the headphone buffer. For
 * each channel, PreFaderFor and AddSend carry a cued line's pre-fader sound to the headphones, and
 * PostFaderFor and AddPostFader split a line's post-fader sound between master and headphones.
 * FinishBlock blends the cue sum with the master by the mix share, applies the level and limits
 * the result. preFader_ and postFader_ are single scratch buffers shared by all channels, so each
 * channel's For call must be followed by its Add call before the next channel's. Every send
 * changes through a GainRamp over kLevelRampFrames.
 */
#include "engine/mix/cuebus.h"

#include <algorithm>
#include <utility>

namespace {

template <std::size_t... I>
std::array<GainRamp, sizeof...(I)> Ramps(float initial, std::index_sequence<I...>) {
  return {((void)I, GainRamp(initial, MixerChannel::kLevelRampFrames))...};
}

// Steady, the gain is one number for the whole block; a closed send adds nothing.
void AddRamped(GainRamp& ramp, const float* from, float* to, int frames) {
  if (ramp.IsSteady()) {
    const float gain = ramp.Current();
    if (gain == 0.0f) {
      return;
    }
    for (int i = 0; i < 2 * frames; ++i) {
      to[i] += gain * from[i];
    }
    return;
  }
  // Samples are interleaved stereo: one ramp step per frame serves both sides.
  for (int i = 0; i < frames; ++i) {
    const float gain = ramp.Next();
    to[2 * i] += gain * from[2 * i];
    to[2 * i + 1] += gain * from[2 * i + 1];
  }
}

}  // namespace

CueBus::CueBus(int sampleRate)
    : sends_(Ramps(0.0f, std::make_index_sequence<kMaxChannels>())),
      postFaderSends_(Ramps(0.0f, std::make_index_sequence<kMaxChannels>())),
      masterSends_(Ramps(1.0f, std::make_index_sequence<kMaxChannels>())),
      limiter_(sampleRate) {}

void CueBus::BeginBlock(int frames) { std::fill(headphones_, headphones_ + 2 * frames, 0.0f); }

bool CueBus::IsHeadphonesOnlyLine(int line) const {
  return line != MixLines::kNoLine && IsHeadphonesOnly(line);
}

bool CueBus::IsCuedLine(int line) const { return line != MixLines::kNoLine && IsCued(line); }

float* CueBus::PreFaderFor(int channel, int line, int frames) {
  GainRamp& send = sends_[channel];
  // Headphones-only lines are kept off the pre-fader send; they reach the headphones through the
  // post-fader path instead.
  send.SetTarget(IsCuedLine(line) && !IsHeadphonesOnlyLine(line) ? 1.0f : 0.0f);
  // nullptr tells the caller that this channel has no pre-fader sound to produce for the block.
  if (send.IsSteady() && send.Current() == 0.0f) {
    return nullptr;
  }
  std::fill(preFader_, preFader_ + 2 * frames, 0.0f);
  return preFader_;
}

void CueBus::AddSend(int channel, int frames) {
  AddRamped(sends_[channel], preFader_, headphones_, frames);
}

float* CueBus::PostFaderFor(int channel, int line, float* master, int frames) {
  GainRamp& toMaster = masterSends_[channel];
  GainRamp& toHeadphones = postFaderSends_[channel];
  const bool only = IsHeadphonesOnlyLine(line);
  toMaster.SetTarget(only ? 0.0f : 1.0f);
  toHeadphones.SetTarget(only && IsCuedLine(line) ? 1.0f : 0.0f);
  // In the usual case, where the line goes wholly to the master and not to the headphones, the
  // channel writes into master directly and AddPostFader is not needed.
  if (toMaster.IsSteady() && toMaster.Current() == 1.0f && toHeadphones.IsSteady() &&
      toHeadphones.Current() == 0.0f) {
    return master;
  }
  std::fill(postFader_, postFader_ + 2 * frames, 0.0f);
  return postFader_;
}

void CueBus::AddPostFader(int channel, float* master, int frames) {
  AddRamped(masterSends_[channel], postFader_, master, frames);
  AddRamped(postFaderSends_[channel], postFader_, headphones_, frames);
}

const float* CueBus::FinishBlock(const float* master, int frames) {
  // For example, a mix of 0.25 gives the master a quarter share and the cue sum 0.75; values
  // outside 0 to 1 are clamped.
  const float masterShare = std::clamp(mix_.load(std::memory_order_relaxed), 0.0f, 1.0f);
  cueShare_.SetTarget(1.0f - masterShare);
  masterShare_.SetTarget(masterShare);
  levelRamp_.SetTarget(level_.load(std::memory_order_relaxed));
  // For example, when steady with level 0.5 and master share 0.25, the cue sum is scaled by 0.375
  // and the master by 0.125.
  if (cueShare_.IsSteady() && masterShare_.IsSteady() && levelRamp_.IsSteady()) {
    const float cue = levelRamp_.Current() * cueShare_.Current();
    const float main = levelRamp_.Current() * masterShare_.Current();
    for (int i = 0; i < 2 * frames; ++i) {
      headphones_[i] = cue * headphones_[i] + main * master[i];
    }
    limiter_.Process(headphones_, frames);
    return headphones_;
  }
  for (int i = 0; i < frames; ++i) {
    const float cue = cueShare_.Next();
    const float main = masterShare_.Next();
    const float level = levelRamp_.Next();
    for (int side = 2 * i; side < 2 * i + 2; ++side) {
      headphones_[side] = level * (cue * headphones_[side] + main * master[side]);
    }
  }
  limiter_.Process(headphones_, frames);
  return headphones_;
}
