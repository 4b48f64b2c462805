/*
 * Implements the chunked cache. A two-level index maps each chunk number to a slot, and each slot
 * owns one chunk-sized stretch of a single sample buffer. The loader fills slots through Store,
 * first taking unused slots in order, then reusing the one holding the farthest unprotected chunk.
 * The audio thread reads through Copy and Contains, which only load and bump atomics and never
 * wait. Index blocks are made lazily by the loader and published with release stores, while
 * MakeResident prefaults slot memory ahead of the writes Store makes.
 */
#include "engine/decode/decodecache.h"

#include "engine/realtimeguard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

// 2 << 20 bytes is two mebibytes, the large-page size that alignment and the per-call MakeResident
// step are measured in.
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;
constexpr std::size_t kCacheLineBytes = 64;

// Chunks that `frames` of sound fill, the last one perhaps in part.
std::int64_t ChunksFor(std::int64_t frames) {
  // Rounds up: 4097 frames need (4097 + 4095) / 4096 = 2 chunks, while 0 frames need 0, which the
  // constructor raises to 1.
  return (frames + DecodeCache::kChunkFrames - 1) / DecodeCache::kChunkFrames;
}

// The loader writes the decoded sound at the pace of playback, and each first write of a small
// page costs a page fault: about ninety a second per playing deck, each far dearer than the
// copy it interrupts. Sound memory of a large page or more is aligned to large pages and asks
// the kernel for them, so a whole song's budget faults in a handful of steps. The memory becomes
// resident as it is first written, or when the loader asks for it (MakeResident).
float* AllocateSamples(std::size_t bytes) {
  const std::size_t alignment = bytes >= kLargePageBytes ? kLargePageBytes : kCacheLineBytes;
  // aligned_alloc wants a size that is a multiple of the alignment. For example, 100 slots of
  // 32768 bytes is 3276800 bytes, which rounds up to 4194304, two large pages.
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, rounded);
  if (!memory) {
    throw std::bad_alloc();
  }
  if (alignment == kLargePageBytes) {
    ::madvise(memory, rounded, MADV_HUGEPAGE);  // a hint: without large pages nothing changes
  }
  return static_cast<float*>(memory);
}

}  // namespace

void DecodeCache::SampleMemoryRelease::operator()(float* samples) const { std::free(samples); }

// With a budget of 1 MiB, 1048576 / 32768 gives 32 slots, capped by the chunk capacity. The result
// is never fewer than 4 slots, even when that exceeds a tiny budget.
DecodeCache::DecodeCache(std::int64_t frameLimit, std::size_t budgetBytes)
    : chunkCapacity_(std::max<std::int64_t>(1, ChunksFor(frameLimit))),
      slotCount_(static_cast<int>(std::max<std::int64_t>(
          4, std::min(static_cast<std::int64_t>(budgetBytes / kChunkBytes), chunkCapacity_)))),
      indexBlocks_(
          new std::atomic<std::atomic<std::int32_t>*>[(chunkCapacity_ + kIndexBlockChunks - 1) /
                                                      kIndexBlockChunks]),
      slots_(new Slot[slotCount_]),
      samples_(AllocateSamples(static_cast<std::size_t>(slotCount_) * kChunkBytes)) {
  // Runs once per index block (ceil(capacity / 1024) times), so every block pointer starts null
  // and IndexEntry can tell a block that does not exist yet.
  for (std::int64_t i = 0; i * kIndexBlockChunks < chunkCapacity_; ++i) {
    indexBlocks_[i].store(nullptr, std::memory_order_relaxed);
  }
}

DecodeCache::~DecodeCache() {
  for (std::int64_t i = 0; i * kIndexBlockChunks < chunkCapacity_; ++i) {
    delete[] indexBlocks_[i].load(std::memory_order_relaxed);
  }
}

// The acquire load pairs with the release store in MakeIndexEntry, so a reader that sees a block
// also sees its entries already set to -1. The caller must have checked that the chunk is within
// capacity.
std::atomic<std::int32_t>* DecodeCache::IndexEntry(std::int64_t chunk) const {
  std::atomic<std::int32_t>* block =
      indexBlocks_[chunk / kIndexBlockChunks].load(std::memory_order_acquire);
  return block ? block + chunk % kIndexBlockChunks : nullptr;
}

std::atomic<std::int32_t>& DecodeCache::MakeIndexEntry(std::int64_t chunk) {
  auto& blockPointer = indexBlocks_[chunk / kIndexBlockChunks];
  // A relaxed load is enough because only the loader thread creates blocks.
  if (!blockPointer.load(std::memory_order_relaxed)) {
    auto* block = new std::atomic<std::int32_t>[kIndexBlockChunks];
    for (std::int64_t i = 0; i < kIndexBlockChunks; ++i) {
      block[i].store(-1, std::memory_order_relaxed);
    }
    blockPointer.store(block, std::memory_order_release);
  }
  return *IndexEntry(chunk);
}

std::int32_t DecodeCache::SlotOf(std::int64_t chunk, std::memory_order order) const {
  // Keeps IndexEntry from indexing past the block array.
  if (chunk < 0 || chunk >= chunkCapacity_) {
    return -1;
  }
  const std::atomic<std::int32_t>* entry = IndexEntry(chunk);
  return entry ? entry->load(order) : -1;
}

// Copies chunk by chunk. For example, frame 4000 with 200 frames takes 96 frames from the end of
// chunk 0 and 104 from chunk 1. Copying stops early at the first chunk that is absent, reused or
// too short.
int DecodeCache::Copy(std::int64_t frame, float* destination, int frames) const {
  int copied = 0;
  while (copied < frames) {
    const std::int64_t at = frame + copied;
    const std::int64_t chunk = at / kChunkFrames;
    const int offset = static_cast<int>(at % kChunkFrames);
    // A negative frame is refused outright, because division truncates toward zero and would
    // otherwise map frame -1 to chunk 0.
    const std::int32_t slotIndex = at < 0 ? -1 : SlotOf(chunk, std::memory_order_acquire);
    if (slotIndex < 0) {
      break;
    }
    Slot& slot = slots_[slotIndex];
    // The reader count is raised before the chunk is checked; together with Store's seq_cst steps,
    // this ensures the loader never overwrites a slot while it is being copied.
    slot.readers.fetch_add(1, std::memory_order_seq_cst);
    if (slot.chunk.load(std::memory_order_seq_cst) != chunk) {
      slot.readers.fetch_sub(1, std::memory_order_release);
      break;
    }
    // Reading validFrames relaxed is enough here: it was stored before the seq_cst store of the
    // chunk, which the check above observed.
    const int take =
        std::min(frames - copied, slot.validFrames.load(std::memory_order_relaxed) - offset);
    if (take > 0) {
      std::memcpy(
          destination + 2 * copied,
          samples_.get() + (static_cast<std::size_t>(slotIndex) * kChunkFrames + offset) * 2,
          static_cast<std::size_t>(take) * 2 * sizeof(float));
    }
    // The release orders the copy before the loader can see the count fall.
    slot.readers.fetch_sub(1, std::memory_order_release);
    // An offset at or past a partial chunk's valid frames means the frames beyond it are missing.
    if (take <= 0) {
      break;
    }
    copied += take;
  }
  return copied;
}

bool DecodeCache::Contains(std::int64_t frame, int frames) const {
  // Clamping to EndFrame means a range reaching past the end only needs chunks up to the end. An
  // empty range returns true. Only the presence of each chunk is checked, not its validFrames.
  const std::int64_t end = std::min(frame + frames, EndFrame());
  for (std::int64_t at = std::max<std::int64_t>(frame, 0); at < end;) {
    const std::int64_t chunk = at / kChunkFrames;
    if (SlotOf(chunk, std::memory_order_acquire) < 0) {
      return false;
    }
    at = (chunk + 1) * kChunkFrames;
  }
  return true;
}

bool DecodeCache::HasChunk(std::int64_t chunk) const {
  return SlotOf(chunk, std::memory_order_relaxed) >= 0;
}

// Unused slots are handed out in order until all are used. After that, the chosen victim is the
// largest weighted distance. For example, with focus at 100, chunk 90 scores 30 and chunk 120
// scores 20, so chunk 90 goes first. Returns -1 when every slot is protected.
int DecodeCache::FindSlotToFill(std::int64_t focusChunk, std::int64_t keepFrom,
                                std::int64_t keepUntil, std::int64_t playChunk) {
  if (slotsUsed_ < slotCount_) {
    return slotsUsed_++;
  }
  // Sound behind the play position is worth a third of sound ahead of it.
  int victim = -1;
  std::int64_t victimDistance = -1;
  for (int i = 0; i < slotCount_; ++i) {
    const std::int64_t chunk = slots_[i].chunk.load(std::memory_order_relaxed);
    if ((chunk >= keepFrom && chunk < keepUntil) ||
        (chunk >= playChunk - 1 && chunk <= playChunk + 2) || IsKept(chunk)) {
      continue;
    }
    const std::int64_t distance =
        chunk < focusChunk ? (focusChunk - chunk) * 3 : chunk - focusChunk;
    if (distance > victimDistance) {
      victim = i;
      victimDistance = distance;
    }
  }
  return victim;
}

bool DecodeCache::Store(std::int64_t chunk, const float* samples, int frames,
                        std::int64_t focusChunk, std::int64_t keepFrom, std::int64_t keepUntil,
                        std::int64_t playChunk) {
  KORVEL_ASSERT_NOT_REALTIME();
  // Rejecting a chunk that is already stored keeps any chunk from occupying two slots.
  if (chunk < 0 || chunk >= chunkCapacity_ || frames <= 0 || HasChunk(chunk)) {
    return false;
  }
  const int slotIndex = FindSlotToFill(focusChunk, keepFrom, keepUntil, playChunk);
  if (slotIndex < 0) {
    return false;
  }
  Slot& slot = slots_[slotIndex];
  const std::int64_t oldChunk = slot.chunk.load(std::memory_order_relaxed);
  if (oldChunk >= 0) {
    // The order matters. Unpublishing the index entry stops new readers from finding the slot,
    // clearing the slot's chunk makes readers already inside back off, and the wait outlasts any
    // copy in progress.
    IndexEntry(oldChunk)->store(-1, std::memory_order_seq_cst);
    slot.chunk.store(-1, std::memory_order_seq_cst);
    while (slot.readers.load(std::memory_order_seq_cst) != 0) {
      std::this_thread::yield();  // a reader copies for a few microseconds at most
    }
  }
  std::memcpy(samples_.get() + static_cast<std::size_t>(slotIndex) * kChunkFrames * 2, samples,
              static_cast<std::size_t>(frames) * 2 * sizeof(float));
  // The samples, then validFrames, then the slot's chunk are all set before the index entry is
  // published with release, so a reader that finds the slot sees them complete.
  slot.validFrames.store(frames, std::memory_order_relaxed);
  slot.chunk.store(chunk, std::memory_order_seq_cst);
  MakeIndexEntry(chunk).store(slotIndex, std::memory_order_release);
  return true;
}

bool DecodeCache::MakeResident(std::int64_t frames) {
  KORVEL_ASSERT_NOT_REALTIME();
  const std::int64_t chunks = ChunksFor(frames);
  // Slots already handed out are skipped, since Store's writes fault them in. Each call covers at
  // most 2 MiB / 32768 = 64 slots.
  const int from = std::max(slotsUsed_, residentSlots_);
  const int until = static_cast<int>(std::min<std::int64_t>(
      {slotCount_, chunks, from + static_cast<std::int64_t>(kLargePageBytes / kChunkBytes)}));
  if (until <= from) {
    return false;
  }
  // Whole small pages only: a page shared with a slot in use is left as it is.
  const std::uintptr_t pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto address = [this](int slot) {
    return reinterpret_cast<std::uintptr_t>(samples_.get() +
                                            static_cast<std::size_t>(slot) * kChunkFrames * 2);
  };
  // With 4096-byte pages, slot boundaries, which fall every 32768 bytes, coincide with page
  // boundaries unless the buffer is only cache-line aligned.
  const std::uintptr_t first = (address(from) + pageBytes - 1) / pageBytes * pageBytes;
  const std::uintptr_t last = address(until) / pageBytes * pageBytes;
  if (first < last) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
  }
  residentSlots_ = until;
  // For example, with 245 chunks of sound and 300 slots, the calls cover slots 0 to 64, 64 to 128,
  // and so on, and the fourth call returns false.
  return until < std::min<std::int64_t>(slotCount_, chunks);
}

void DecodeCache::Keep(std::vector<std::int64_t> chunks) {
  KORVEL_ASSERT_NOT_REALTIME();
  // Sorting lets IsKept use a binary search. Each call replaces the previous list entirely.
  std::sort(chunks.begin(), chunks.end());
  kept_ = std::move(chunks);
}

bool DecodeCache::IsKept(std::int64_t chunk) const {
  return std::binary_search(kept_.begin(), kept_.end(), chunk);
}

void DecodeCache::MarkEnd(std::int64_t endFrame) {
  // The end is clamped so it never lies beyond what the index can hold. The release store pairs
  // with EndFrame's acquire load.
  endFrame_.store(std::min(endFrame, chunkCapacity_ * kChunkFrames), std::memory_order_release);
}
