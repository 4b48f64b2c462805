/*
 * A Scope raises a per-thread flag and restores its earlier value on exit, so nested scopes
 * unwind.
 */
#include "platform/audio/realtimeguard.h"

namespace realtime {
namespace {
thread_local bool tIsRealtime = false;
}

bool IsRealtimeThread() { return tIsRealtime; }

Scope::Scope() : wasRealtime_(tIsRealtime) { tIsRealtime = true; }

Scope::~Scope() { tIsRealtime = wasRealtime_; }

}  // namespace realtime
