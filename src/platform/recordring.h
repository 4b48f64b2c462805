#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

// The master as the room hears it, on its way from the audio thread to the recorder's writer:
// a ring of interleaved stereo frames that one thread fills and one other thread drains, without
// locks or allocation. The audio thread never waits for the writer: frames that find the ring
// full are dropped, counted, and remembered as a gap at their place in the stream, so the writer
// can keep the recording's time and say where sound was lost.
//
// Ordering: the producer writes the frames, then publishes the new write count with release; the
// consumer reads it with acquire before it reads the frames. The read count goes back the same
// way. Gaps travel the same way through their own small ring.
class RecordRing {
public:
  // Sound lost while the ring was full: `frames` frames from stream frame `atFrame` on.
  struct Gap {
    std::uint64_t atFrame = 0;
    std::uint64_t frames = 0;
  };

  // capacityFrames: rounded up to a power of two.
  explicit RecordRing(int capacityFrames);

  int CapacityFrames() const { return static_cast<int>(mask_ + 1); }

  // Producer (audio thread). Takes every frame there is room for and drops the rest.
  void Write(const float* interleavedStereo, int frames);

  // Consumer (writer thread). The next piece of the stream, in order: either up to `maxFrames`
  // frames copied into `interleavedStereo` (their count returned, `gapFrames` 0), or a gap that
  // lies before any further frame (0 returned, its length in `gapFrames`); 0 and 0 when there is
  // nothing new.
  int ReadNext(float* interleavedStereo, int maxFrames, std::uint64_t& gapFrames);
  // A gap still under way when the producer has stopped for good (the recording ends in it).
  Gap OpenGap() const;

  // Any thread. Frames the producer has been given: taken and dropped.
  std::uint64_t StreamFrames() const { return streamFrames_.load(std::memory_order_acquire); }
  std::uint64_t DroppedFrames() const { return dropped_.load(std::memory_order_acquire); }
  // Frames waiting for the consumer: how far behind the writer is.
  std::uint64_t FramesHeld() const {
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
  }

private:
  static constexpr std::uint64_t kGapSlots = 64;

  bool TakeGap(Gap& gap);
  void FetchAhead(std::uint64_t from, int frames) const;

  std::unique_ptr<float[]> samples_;
  const std::uint64_t mask_;
  alignas(64) std::atomic<std::uint64_t> written_{0};  // frames taken into the ring
  alignas(64) std::atomic<std::uint64_t> read_{0};
  alignas(64) std::atomic<std::uint64_t> streamFrames_{0};
  std::atomic<std::uint64_t> dropped_{0};
  // Producer only: the gap under way, published whole once sound fits again.
  std::atomic<std::uint64_t> gapAt_{0};
  std::atomic<std::uint64_t> gapFrames_{0};
  Gap gaps_[kGapSlots];
  std::atomic<std::uint64_t> gapsWritten_{0};
  std::atomic<std::uint64_t> gapsRead_{0};
  // Consumer only: stream frames handed on (frames read and gaps), and the next gap ahead.
  std::uint64_t consumerStream_ = 0;
  Gap nextGap_;
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
};
