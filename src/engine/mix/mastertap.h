#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The last moments of the mixed output, for the level meter and the spectrum. The audio thread
// writes without waiting; a reader copies the newest frames and checks, through the count of
// frames written before and after its copy, that the audio thread did not overwrite them
// meanwhile.
class MasterTap {
public:
  static constexpr int kCapacityFrames = 8192;

  MasterTap();

  // Audio thread.
  void Write(const float* interleavedStereo, int frames);

  // Any other thread. Copies the newest `frames` frames (at most kCapacityFrames / 2) into
  // `destination`; returns how many it copied, 0 when nothing was written yet or the copy was
  // overtaken twice.
  int ReadLatest(float* destination, int frames) const;
  std::uint64_t FramesWritten() const { return written_.load(std::memory_order_acquire); }

private:
  std::unique_ptr<std::atomic<float>[]> samples_;
  std::atomic<std::uint64_t> written_{0};
  static_assert(std::atomic<float>::is_always_lock_free);
};
