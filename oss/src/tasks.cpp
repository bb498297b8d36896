// Threads, the process and its exit list.

#include "cp/processes.h"
#include "cp/threads.h"
#include "failures.h"
#include "library_data.h"

namespace {

constexpr oss::Module kModule("osstask.c");

constexpr u32 kStackSize = 32768;

// From this priority up, a thread runs in the foreground-server class.
constexpr i32 kFirstServerPriority = 10;

}  // namespace

OSS_RC oss_begin_thread(void (*body)(void*), i32 priority, void* argument, TID* out) {
  if (body == nullptr || out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  TID thread = 0;
  if (DosCreateThread(&thread, body, argument, kStackSize) != NO_ERROR) {
    return kModule.report(OSS_RC_GENERAL_FAILURE);
  }
  *out = thread;
  if (priority >= kFirstServerPriority) {
    DosSetPriority(thread, {PRTYC_FOREGROUNDSERVER, priority - kFirstServerPriority});
  }
  return OSS_RC_OK;
}

void oss_exit_thread() { DosExit(EXIT_THREAD, 0); }

void oss_exit_process() { DosExit(EXIT_PROCESS, 0); }

OSS_RC oss_get_pid(u32* out) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  *out = oss::process.u32_pid;
  return OSS_RC_OK;
}

OSS_RC oss_get_tid(u32* out) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  DosGetInfoBlocks(out, nullptr);
  return OSS_RC_OK;
}

OSS_RC oss_suspend_thread(u32 milliseconds) { return kModule.check(SYS(DosSleep(milliseconds))); }

OSS_RC oss_kill_thread(TID thread) { return kModule.check(SYS(DosKillThread(thread))); }

OSS_RC oss_get_process_key(u64* out) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  *out = cp::this_process();
  return OSS_RC_OK;
}

OSS_RC oss_query_process(u64 key) { return cp::process_lives(key) ? OSS_RC_OK : OSS_RC_NOT_FOUND; }

OSS_RC oss_exit_list(u32 function, u32 order, void (*routine)(u32 reason)) {
  const bool names_routine = function == OSS_EXIT_LIST_ADD || function == OSS_EXIT_LIST_REMOVE;
  if (names_routine ? routine == nullptr : function != OSS_EXIT_LIST_DONE) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  const u8 order_byte = function == OSS_EXIT_LIST_ADD ? order : 0;
  return kModule.check(SYS(DosExitList(function + 256 * order_byte, routine)));
}
