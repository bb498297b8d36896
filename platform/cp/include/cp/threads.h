// Threads and timers of the calling process.
#pragma once

#include "cp/errors.h"
#include "cp/semaphores.h"

// The stack is at least `stack_size` bytes. The thread inherits its creator's priority.
APIRET DosCreateThread(TID* thread, void (*body)(void*), void* argument, u32 stack_size);
// The stack is not unwound, but the thread's mutexes come free. The process ends with thread 1.
// ERROR_INVALID_THREADID when there is no such thread.
APIRET DosKillThread(TID thread);
APIRET DosSleep(u32 milliseconds);

// Suspends the process's other threads until the matching exit. Calls nest.
APIRET DosEnterCritSec();
APIRET DosExitCritSec();

// A priority is applied as far as the host allows. Thread 0 is the caller.
enum PriorityClass : u32 { PRTYC_REGULAR, PRTYC_FOREGROUNDSERVER, PRTYC_TIMECRITICAL };
struct Priority {
  PriorityClass priority_class = PRTYC_REGULAR;
  i32 level = 0;  // 0 to 31, else ERROR_INVALID_PARAMETER
};
APIRET DosSetPriority(TID thread, Priority priority);

// A timer posts an event semaphore, which this process must have open (else ERROR_TS_SEMHANDLE):
// once, or after every interval.
using HTIMER = u32;
APIRET DosAsyncTimer(u32 milliseconds, HEV event, HTIMER* timer);
APIRET DosStartTimer(u32 milliseconds, HEV event, HTIMER* timer);
APIRET DosStopTimer(HTIMER timer);
