/*
 * Carries interleaved stereo frames from one producer thread to one consumer through a
 * power-of-two buffer indexed by 64-bit counts that only grow and are masked down to slots. Write
 * copies what fits, publishes the new write count, and records frames that do not fit as a gap,
 * which is queued in the small gap ring only once sound fits again. ReadNext hands the consumer
 * frames and queued gaps in stream order, using its own count of stream frames handed on to tell
 * which comes first. OpenGap reports a gap still open when the producer has stopped.
 */
#include "platform/recordring.h"

#include <algorithm>
#include <cstring>

namespace {

// Smallest power of two not below `frames`, and never below 2: 1000 gives 1024, 1024 stays 1024,
// and 0 or a negative count gives 2.
std::uint64_t PowerOfTwoAtLeast(int frames) {
  std::uint64_t capacity = 2;
  while (capacity < static_cast<std::uint64_t>(std::max(frames, 2))) {
    capacity *= 2;
  }
  return capacity;
}

}  // namespace

// Two zeroed floats per frame; mask_ is capacity minus one (1023 for a request of 1000), so `count
// & mask_` is a slot.
RecordRing::RecordRing(int capacityFrames)
    : samples_(new float[PowerOfTwoAtLeast(capacityFrames) * 2]()),
      mask_(PowerOfTwoAtLeast(capacityFrames) - 1) {}

void RecordRing::Write(const float* interleavedStereo, int frames) {
  const std::uint64_t written = written_.load(std::memory_order_relaxed);
  // The counts never wrap back, so written minus read is always the number of frames held: at
  // capacity 1024, written 1500 and read 600 leave room for 124.
  const std::uint64_t room = mask_ + 1 - (written - read_.load(std::memory_order_acquire));
  const std::uint64_t taken = std::min<std::uint64_t>(room, static_cast<std::uint64_t>(frames));
  const std::uint64_t stream = streamFrames_.load(std::memory_order_relaxed);
  std::uint64_t gapFrames = gapFrames_.load(std::memory_order_relaxed);
  if (gapFrames > 0 && taken > 0) {
    // Sound fits again: the gap is over and goes to the writer (a full gap ring merges it into
    // the counts only).
    const std::uint64_t gapsWritten = gapsWritten_.load(std::memory_order_relaxed);
    if (gapsWritten - gapsRead_.load(std::memory_order_acquire) < kGapSlots) {
      gaps_[gapsWritten % kGapSlots] = {gapAt_.load(std::memory_order_relaxed), gapFrames};
      gapsWritten_.store(gapsWritten + 1, std::memory_order_release);
    }
    gapFrames = 0;
    gapFrames_.store(0, std::memory_order_relaxed);
  }
  for (std::uint64_t i = 0; i < taken;) {
    const std::uint64_t slot = (written + i) & mask_;
    // A run stops at the buffer's end so each memcpy is contiguous: 10 frames from slot 1020 of
    // 1024 copy 4, then 6 from slot 0.
    const std::uint64_t run = std::min(taken - i, mask_ + 1 - slot);
    std::memcpy(&samples_[slot * 2], interleavedStereo + 2 * i, run * 2 * sizeof(float));
    i += run;
  }
  written_.store(written + taken, std::memory_order_release);
  // This call's frame count stands in for the next call's.
  FetchAhead(written + taken, frames);
  const std::uint64_t lost = static_cast<std::uint64_t>(frames) - taken;
  if (lost > 0) {
    if (gapFrames == 0) {
      // Only the first overflowing call sets the start, at the first lost frame; later ones only
      // lengthen the gap. For example, stream 5000 with 100 of 256 taken gives a gap at 5100 of
      // 156 frames.
      gapAt_.store(stream + taken, std::memory_order_relaxed);
    }
    gapFrames_.store(gapFrames + lost, std::memory_order_relaxed);
    dropped_.fetch_add(lost, std::memory_order_release);
  }
  streamFrames_.store(stream + static_cast<std::uint64_t>(frames), std::memory_order_release);
}

// The ring's next stretch, fetched for writing ahead of the next period: the lines there were
// last read on the writer thread's core, and the next render could otherwise begin only once
// this period's stores to them were through.
void RecordRing::FetchAhead(std::uint64_t from, int frames) const {
  // With 4-byte floats, 8 frames fill one 64-byte line.
  constexpr std::uint64_t kFramesPerLine = 64 / (2 * sizeof(float));
  for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(frames); i += kFramesPerLine) {
    __builtin_prefetch(&samples_[((from + i) & mask_) * 2], 1, 3);
  }
}

int RecordRing::ReadNext(float* interleavedStereo, int maxFrames, std::uint64_t& gapFrames) {
  gapFrames = 0;
  // The frames first: a gap that lies before any of them was published before them.
  const std::uint64_t written = written_.load(std::memory_order_acquire);
  // A queued gap is fetched only when none is pending and waits in nextGap_ until the stream
  // reaches it.
  if (nextGap_.frames == 0) {
    TakeGap(nextGap_);
  }
  // Advancing consumerStream_ past the gap keeps the consumer's stream position equal to the
  // producer's.
  if (nextGap_.frames > 0 && nextGap_.atFrame <= consumerStream_) {
    gapFrames = nextGap_.frames;
    consumerStream_ += gapFrames;
    nextGap_ = {};
    return 0;
  }
  const std::uint64_t read = read_.load(std::memory_order_relaxed);
  std::uint64_t count = std::min<std::uint64_t>(written - read, std::max(maxFrames, 0));
  if (nextGap_.frames > 0) {
    // Frames stop at the gap's start: with consumerStream_ 4000 and a gap at 4100, at most 100
    // frames come now, and the next call returns the gap.
    count = std::min(count, nextGap_.atFrame - consumerStream_);
  }
  for (std::uint64_t i = 0; i < count;) {
    const std::uint64_t slot = (read + i) & mask_;
    const std::uint64_t run = std::min(count - i, mask_ + 1 - slot);
    std::memcpy(interleavedStereo + 2 * i, &samples_[slot * 2], run * 2 * sizeof(float));
    i += run;
  }
  // Release after the copy, so the producer never overwrites slots still being read.
  read_.store(read + count, std::memory_order_release);
  consumerStream_ += count;
  return static_cast<int>(count);
}

bool RecordRing::TakeGap(Gap& gap) {
  const std::uint64_t gapsRead = gapsRead_.load(std::memory_order_relaxed);
  if (gapsRead == gapsWritten_.load(std::memory_order_acquire)) {
    return false;
  }
  gap = gaps_[gapsRead % kGapSlots];
  // Released only after the copy, so the producer may then reuse the slot.
  gapsRead_.store(gapsRead + 1, std::memory_order_release);
  return true;
}

RecordRing::Gap RecordRing::OpenGap() const {
  const std::uint64_t frames = gapFrames_.load(std::memory_order_acquire);
  return {frames > 0 ? gapAt_.load(std::memory_order_relaxed) : 0, frames};
}
