#pragma once

#include "engine/mix/gainramp.h"
#include "engine/mix/mixerchannel.h"
#include "engine/mix/shelffilter.h"

#include <array>
#include <atomic>

// The engine's own mixer lines, between the channels and the output: each channel plays on a
// line (Deck A, Deck B, Presets, Preview) with that line's volume; the sum passes the players'
// volume ("Wave"), the master's bass and treble shelves and the master volume. Everything starts
// at full level and flat, so nothing changes until someone moves a line.
//
// Levels are set from any thread through atomics; the audio thread ramps every gain and glides
// the shelves, so no change clicks.
class MixLines {
public:
  enum Line { Master = 0, DeckA, DeckB, Presets, Preview, kLineCount };
  static constexpr int kNoLine = -1;
  static constexpr int kMaxChannels = 8;
  static constexpr double kBassCornerHz = 200;
  static constexpr double kTrebleCornerHz = 4000;

  explicit MixLines(int sampleRate);

  // Any thread.
  void AssignChannel(int channel, int line) {
    channelLine_[channel].store(line, std::memory_order_relaxed);
  }
  void SetLineGain(int line, float gain) { lineGain_[line].store(gain, std::memory_order_relaxed); }
  void SetWaveGain(float gain) { waveGain_.store(gain, std::memory_order_relaxed); }
  void SetBassDb(float gainDb) { bassDb_.store(gainDb, std::memory_order_relaxed); }
  void SetTrebleDb(float gainDb) { trebleDb_.store(gainDb, std::memory_order_relaxed); }

  int LineOf(int channel) const { return channelLine_[channel].load(std::memory_order_relaxed); }

  // Audio thread. Adds `frames` frames of the channel's sound at its line's level to `mix`, and
  // its sound before every fader to `preFader` when given.
  void MixChannel(int channel, MixerChannel& source, float* mix, int frames,
                  float* preFader = nullptr);
  // The sum's players' volume, tone and master volume, in place.
  void ProcessMaster(float* mix, int frames);

private:
  static void ApplyRamp(GainRamp& ramp, float* stereo, int frames);

  std::array<std::atomic<int>, kMaxChannels> channelLine_;
  std::array<std::atomic<float>, kLineCount> lineGain_;
  std::atomic<float> waveGain_{1.0f};
  std::atomic<float> bassDb_{0.0f};
  std::atomic<float> trebleDb_{0.0f};
  static_assert(std::atomic<float>::is_always_lock_free);
  static_assert(std::atomic<int>::is_always_lock_free);

  // Audio thread only.
  std::array<GainRamp, kMaxChannels> channelRamps_;
  GainRamp waveRamp_{1.0f, MixerChannel::kLevelRampFrames};
  GainRamp masterRamp_{1.0f, MixerChannel::kLevelRampFrames};
  ShelfFilter bass_;
  ShelfFilter treble_;
  float scratch_[MixerChannel::kMaxBlockFrames * 2];
};
