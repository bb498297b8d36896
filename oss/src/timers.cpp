#include "cp/threads.h"
#include "handles.h"

namespace {

constexpr oss::Module kModule("osstim.c");

}  // namespace

OSS_RC oss_start_timer(u32* out, u32 milliseconds, u32 type, u32 sem_to_clear) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  // This may be the process's first use of the semaphore. If it is a bad one, the timer says so.
  oss::open_event(sem_to_clear);
  return kModule.check(type == OSS_TIMER_PERIODIC
                           ? SYS(DosStartTimer(milliseconds, sem_to_clear, out))
                           : SYS(DosAsyncTimer(milliseconds, sem_to_clear, out)));
}

OSS_RC oss_stop_timer(u32 timer) { return kModule.check(SYS(DosStopTimer(timer))); }
