#include "engine/realtimeguard.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

namespace realtime {
namespace {
thread_local bool tIsRealtime = false;
}

bool IsRealtimeThread() { return tIsRealtime; }

Scope::Scope() : wasRealtime_(tIsRealtime) { tIsRealtime = true; }

Scope::~Scope() { tIsRealtime = wasRealtime_; }

bool RequestRealtimePriority() {
  // Below the kernel's own interrupt threads (50) and well under the maximum, as audio servers do.
  constexpr int kAudioPriority = 40;
  sched_param parameters{};
  parameters.sched_priority = std::min(kAudioPriority, sched_get_priority_max(SCHED_FIFO));
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters) == 0;
}

}  // namespace realtime
