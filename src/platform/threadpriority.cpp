#include "platform/threadpriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

void RunThisThreadAtIdlePriority() {
  sched_param parameters{};
  parameters.sched_priority = 0;
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters) == 0) {
    return;
  }
  // On Linux a niceness given to a thread id applies to that thread alone.
  [[maybe_unused]] const int niced = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
}
