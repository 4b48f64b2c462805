#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The decoded sound of one track, kept in chunks of kChunkFrames interleaved stereo frames
// within a fixed memory budget. One loader thread stores chunks; the audio thread copies frames
// out without locks and never waits.
//
// Eviction protocol (both sides sequentially consistent): a reader raises the slot's reader
// count, then checks the slot still holds its chunk; the loader marks the slot free, then waits
// for the reader count to fall to zero before it writes. Either the reader sees the slot freed
// and backs off, or the loader sees the reader and waits; a reader never sees torn data.
class DecodeCache {
public:
  static constexpr int kChunkFrames = 4096;
  static constexpr std::size_t kChunkBytes = kChunkFrames * 2 * sizeof(float);
  static constexpr std::int64_t kUnknownEnd = INT64_MAX;

  // `frameLimit` is the most sound the track may hold, whatever its file states: the sound ends
  // there at the latest. `budgetBytes` bounds the memory of the decoded sound. Slots are made
  // resident as they are first written, or up to the sound's known length through MakeResident,
  // and the chunk index grows in blocks as chunks are first stored, so neither costs memory for
  // sound a file only claims to have.
  DecodeCache(std::int64_t frameLimit, std::size_t budgetBytes);
  ~DecodeCache();

  // Audio thread. Copies frames from `frame` on into `destination` until `frames` are copied or
  // a frame is missing; returns how many were copied.
  int Copy(std::int64_t frame, float* destination, int frames) const;
  // Audio thread. True when every frame of [frame, frame + frames) that lies before the end is
  // decoded.
  bool Contains(std::int64_t frame, int frames) const;
  // The first frame after the sound: kUnknownEnd until the loader has reached it.
  std::int64_t EndFrame() const { return endFrame_.load(std::memory_order_acquire); }

  // Loader thread.
  std::int64_t ChunkCapacity() const { return chunkCapacity_; }
  int SlotCount() const { return slotCount_; }
  bool HasChunk(std::int64_t chunk) const;
  // Stores `frames` (at most kChunkFrames) frames as chunk `chunk`. When every slot is taken it
  // reuses the one farthest from `focusChunk`, never one inside [keepFrom, keepUntil) nor next
  // to `playChunk`, where playback reads now; false when no slot could be freed.
  bool Store(std::int64_t chunk, const float* samples, int frames, std::int64_t focusChunk,
             std::int64_t keepFrom, std::int64_t keepUntil, std::int64_t playChunk);
  void MarkEnd(std::int64_t endFrame);
  // Chunks Store never reuses the slots of, whatever their distance from playback: the sound
  // around places a deck jumps to (its song's start, its hot cues, its loop).
  void Keep(std::vector<std::int64_t> chunks);
  bool IsKept(std::int64_t chunk) const;
  // Makes the memory of the slots the first `frames` of sound would fill resident, at most a
  // large page of it per call, without changing what any slot holds; true while some is left to
  // do. A hint: where the system cannot, the memory faults in as the slots are first written.
  bool MakeResident(std::int64_t frames);

private:
  struct Slot {
    std::atomic<std::int64_t> chunk{-1};
    std::atomic<int> readers{0};
    std::atomic<int> validFrames{0};
  };
  int FindSlotToFill(std::int64_t focusChunk, std::int64_t keepFrom, std::int64_t keepUntil,
                     std::int64_t playChunk);
  // The index entry of `chunk` (inside the capacity): null while its block is not made yet.
  std::atomic<std::int32_t>* IndexEntry(std::int64_t chunk) const;
  std::atomic<std::int32_t>& MakeIndexEntry(std::int64_t chunk);
  // The slot holding `chunk`, or -1.
  std::int32_t SlotOf(std::int64_t chunk, std::memory_order order) const;

  std::int64_t chunkCapacity_;
  int slotCount_;
  int slotsUsed_ = 0;
  int residentSlots_ = 0;  // slots before this are resident (or were asked to be)
  // Two levels: blocks of kIndexBlockChunks slot numbers, made by the loader when first needed.
  static constexpr std::int64_t kIndexBlockChunks = 1024;
  std::unique_ptr<std::atomic<std::atomic<std::int32_t>*>[]> indexBlocks_;
  std::unique_ptr<Slot[]> slots_;
  struct SampleMemoryRelease {
    void operator()(float* samples) const;
  };
  std::unique_ptr<float[], SampleMemoryRelease> samples_;
  std::atomic<std::int64_t> endFrame_{kUnknownEnd};
  std::vector<std::int64_t> kept_;  // sorted; loader thread only
};
