#pragma once

#include <cassert>

// Marks the thread that renders sound. Nothing on it may wait: no lock, no allocation, no I/O,
// no Qt signal. The engine's blocking entry points (opening and decoding, storing into the
// decode cache, making and ending tracks, resamplers and outputs, a player's commands, the
// mixer's channel bookkeeping) start with KORVEL_ASSERT_NOT_REALTIME(), so a debug build stops
// when one of them is called from the audio thread.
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

// Asks the scheduler to run the calling thread ahead of ordinary work (SCHED_FIFO), so a busy
// machine does not make it miss a period. Needs the right to do so (root, or a real-time limit
// from the system); without it the thread keeps its normal priority. True when granted.
bool RequestRealtimePriority();

}  // namespace realtime

#define KORVEL_ASSERT_NOT_REALTIME() \
  assert(!::realtime::IsRealtimeThread() && "blocking call made on the audio thread")
