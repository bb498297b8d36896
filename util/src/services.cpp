#include "kvxutil/services.h"

#include <cstring>

#include "cp/threads.h"
#include "kvxtrace.h"
#include "pm/desktop.h"

namespace {

constexpr Tracer kTrace("utfunc.obj");

}  // namespace

// These two do not trace: a thread that stands still may hold the trace's mutex.
APIRET co_enter_critical() { return DosEnterCritSec(); }
APIRET co_exit_critical() { return DosExitCritSec(); }

PID co_get_pid() {
  const auto call = kTrace.enter();
  PID process = 0;
  oss_get_pid(&process);
  return process;
}

u32 co_beep(u16 frequency, u16 milliseconds) {
  const auto call = kTrace.enter();
  return frequency == 0 ? WinAlarm(HWND_DESKTOP, WA_WARNING) : DosBeep(frequency, milliseconds);
}

i32 co_alloc_mem(void** out, u32 size) {
  const auto call = kTrace.enter();
  if (odm_calloc_mem(out, size, kTrace.module(), __LINE__) == OSS_RC_OK) return 0;
  kTrace.error().note("run out of memory");
  return -1;
}

i32 co_release_mem(void* block) {
  const auto call = kTrace.enter();
  if (oss_release_mem(block) == OSS_RC_OK) return 0;
  kTrace.error().note("fail oss release mem");
  return -1;
}

i32 co_strcat(char* destination, const char* source) {
  const auto call = kTrace.enter();
  std::memcpy(destination + std::strlen(destination), source, std::strlen(source) + 1);
  return 0;
}

i32 co_strncpy(char* destination, const char* source, u16 size) {
  const auto call = kTrace.enter();
  std::strncpy(destination, source, size);
  return 0;
}
