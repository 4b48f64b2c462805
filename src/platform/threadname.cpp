/*
 * Names the calling thread through pthread_setname_np on its own handle.
 */
#include "platform/threadname.h"

#include <pthread.h>

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }
