#pragma once

#include <array>
#include <atomic>
#include <cstddef>

// A fixed-size ring that one thread pushes into and one other thread pops from, without locks
// or allocation, so the audio thread can take commands from the user-interface thread.
//
// Ordering: the producer writes the slot, then publishes the new tail with release; the consumer
// reads the tail with acquire before it reads the slot, so it never sees a half-written item.
// The same pairing on head hands the slot back to the producer.
template <typename T, std::size_t Capacity>
class SpscQueue {
  static_assert(Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "capacity is a power of two");
  static_assert(std::atomic<std::size_t>::is_always_lock_free);

public:
  // Producer only. False when the ring is full; the item is not queued.
  bool Push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == Capacity) {
      return false;
    }
    items_[tail & (Capacity - 1)] = item;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer only. False when empty.
  bool Pop(T& item) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) {
      return false;
    }
    item = items_[head & (Capacity - 1)];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

private:
  std::array<T, Capacity> items_{};
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};
