#pragma once

#include <cassert>

// Marks the thread that renders sound. Nothing on it may wait: no lock, no allocation, no I/O,
// no Qt signal. Functions that do any of these start with KORVEL_ASSERT_NOT_REALTIME(), so a
// debug build stops at the first blocking call made from the audio thread.
namespace realtime {

bool IsRealtimeThread();

// Marks the calling thread as the audio thread for the scope's lifetime.
class Scope {
public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

private:
  bool wasRealtime_;
};

}  // namespace realtime

#define KORVEL_ASSERT_NOT_REALTIME() \
  assert(!::realtime::IsRealtimeThread() && "blocking call made on the audio thread")
