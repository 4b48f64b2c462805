/*
 * Serves a fixed interleaved stereo buffer through the AudioDecoder interface: its frame count
 * comes from the buffer's size, and Read and Seek move one frame cursor through it.
 */
#pragma once

#include "platform/audiodecoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A decoder over sound held in memory, interleaved stereo, for feeding the analysers exactly.
class MemorySound : public AudioDecoder {
public:
  MemorySound(std::vector<float> interleavedStereo, int sampleRate)
      : samples_(std::move(interleavedStereo)) {
    info_.sampleRate = sampleRate;
    info_.frameCount = static_cast<std::int64_t>(samples_.size() / 2);
    info_.formatDescription = "memory";
  }

  const StreamInfo& Info() const override { return info_; }
  int Read(float* interleavedStereo, int frames) override {
    // A read near the end takes only the frames left, and at the end returns 0.
    const auto left = static_cast<std::int64_t>(samples_.size() / 2) - next_;
    const int taken = static_cast<int>(std::min<std::int64_t>(frames, left));
    std::copy_n(samples_.begin() + 2 * next_, 2 * taken, interleavedStereo);
    next_ += taken;
    return taken;
  }
  bool Seek(std::int64_t frame) override {
    // Frames outside the buffer clamp to its start or end, and the seek always reports success.
    next_ = std::clamp<std::int64_t>(frame, 0, info_.frameCount);
    return true;
  }

private:
  std::vector<float> samples_;
  StreamInfo info_;
  std::int64_t next_ = 0;
};
