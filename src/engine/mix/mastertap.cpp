/*
 * A ring of kCapacityFrames stereo frames held as atomics, written by one thread and read by
 * others without locks. written_ counts every frame ever written, so a frame's slot is its count
 * modulo the capacity, and a reader can tell from that count whether its frames were overwritten.
 */
#include "engine/mix/mastertap.h"

#include <algorithm>

MasterTap::MasterTap() : samples_(new std::atomic<float>[kCapacityFrames * 2]) {
  for (int i = 0; i < kCapacityFrames * 2; ++i) {
    samples_[i].store(0.0f, std::memory_order_relaxed);
  }
}

void MasterTap::Write(const float* interleavedStereo, int frames) {
  std::uint64_t at = written_.load(std::memory_order_relaxed);
  for (int i = 0; i < frames; ++i, ++at) {
    const std::size_t slot = (at % kCapacityFrames) * 2;
    samples_[slot].store(interleavedStereo[2 * i], std::memory_order_relaxed);
    samples_[slot + 1].store(interleavedStereo[2 * i + 1], std::memory_order_relaxed);
  }
  // Published after the samples with release, so a reader's acquire load of the count also sees
  // them.
  written_.store(at, std::memory_order_release);
}

int MasterTap::ReadLatest(float* destination, int frames) const {
  // At most half the ring, so the writer can move on by up to half a ring during the copy and it
  // still holds.
  frames = std::min(frames, kCapacityFrames / 2);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::uint64_t end = written_.load(std::memory_order_acquire);
    const int count =
        static_cast<int>(std::min<std::uint64_t>(end, static_cast<std::uint64_t>(frames)));
    const std::uint64_t begin = end - count;
    for (int i = 0; i < count; ++i) {
      const std::size_t slot = ((begin + i) % kCapacityFrames) * 2;
      destination[2 * i] = samples_[slot].load(std::memory_order_relaxed);
      destination[2 * i + 1] = samples_[slot + 1].load(std::memory_order_relaxed);
    }
    std::atomic_thread_fence(std::memory_order_acquire);
    // Frames from `begin` on are intact unless the writer has since gone a full ring past them.
    if (written_.load(std::memory_order_relaxed) - begin <= kCapacityFrames) {
      return count;
    }
  }
  return 0;
}
