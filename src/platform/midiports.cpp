/*
 * Steady-clock nanoseconds, unaffected when the wall clock is set.
 */
#include "platform/midiports.h"

#include <chrono>

std::int64_t MidiClockNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
