/*
 * Scales each channel by the gain of the line it is assigned to, and shapes the master bus.
 * Channel-to-line assignments and all gains are atomics, read relaxed once per block, and each
 * change is smoothed by a ramp. MixChannel sums each channel into the mix. ProcessMaster then
 * applies the wave gain, the bass and treble shelves and the master gain, in that order.
 */
#include "engine/mix/mixlines.h"

#include <algorithm>

namespace {

// Makes one ramp per index, all starting at unity with the level ramp length; the indices only set
// the count.
template <std::size_t... I>
std::array<GainRamp, sizeof...(I)> FullRamps(std::index_sequence<I...>) {
  return {((void)I, GainRamp(1.0f, MixerChannel::kLevelRampFrames))...};
}

}  // namespace

MixLines::MixLines(int sampleRate)
    : channelRamps_(FullRamps(std::make_index_sequence<kMaxChannels>())),
      bass_(ShelfFilter::Kind::Low, kBassCornerHz, sampleRate),
      treble_(ShelfFilter::Kind::High, kTrebleCornerHz, sampleRate) {
  for (auto& line : channelLine_) {
    line.store(kNoLine, std::memory_order_relaxed);
  }
  for (auto& gain : lineGain_) {
    gain.store(1.0f, std::memory_order_relaxed);
  }
}

// A ramp resting at unity leaves the sound untouched, so the loop is skipped.
void MixLines::ApplyRamp(GainRamp& ramp, float* stereo, int frames) {
  if (ramp.IsSteady() && ramp.Current() == 1.0f) {
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const float gain = ramp.Next();
    stereo[2 * i] *= gain;
    stereo[2 * i + 1] *= gain;
  }
}

void MixLines::MixChannel(int channel, MixerChannel& source, float* mix, int frames,
                          float* preFader) {
  const int line = channelLine_[channel].load(std::memory_order_relaxed);
  GainRamp& ramp = channelRamps_[channel];
  ramp.SetTarget(line == kNoLine ? 1.0f : lineGain_[line].load(std::memory_order_relaxed));
  if (ramp.IsSteady() && ramp.Current() == 1.0f) {
    source.MixInto(mix, frames, preFader);
    return;
  }
  // Off unity, the channel renders into cleared scratch so the ramp scales only its sound;
  // preFader still receives it unscaled.
  std::fill(scratch_, scratch_ + 2 * frames, 0.0f);
  source.MixInto(scratch_, frames, preFader);
  ApplyRamp(ramp, scratch_, frames);
  for (int i = 0; i < 2 * frames; ++i) {
    mix[i] += scratch_[i];
  }
}

void MixLines::ProcessMaster(float* mix, int frames) {
  waveRamp_.SetTarget(waveGain_.load(std::memory_order_relaxed));
  ApplyRamp(waveRamp_, mix, frames);
  bass_.SetTargetDb(bassDb_.load(std::memory_order_relaxed));
  treble_.SetTargetDb(trebleDb_.load(std::memory_order_relaxed));
  bass_.Process(mix, frames);
  treble_.Process(mix, frames);
  masterRamp_.SetTarget(lineGain_[Master].load(std::memory_order_relaxed));
  ApplyRamp(masterRamp_, mix, frames);
}
