// The system lock, and the locks that the server creates.

#include "base/text.h"
#include "handles.h"
#include "library_data.h"
#include "server_link.h"

using namespace oss;

namespace {

constexpr Module kModule("ossloc.c");

// Requests and releases are made a second time after any failure, a time-out too. Nearly all
// succeed at once, and return before anything is done for a failure.
template <typename Call>
OSS_RC with_second_try(HMTX lock, Call call, const char* function = __builtin_FUNCTION(),
                       u32 line = __builtin_LINE()) {
  const CallResult first = call();
  if (!first.failed()) return OSS_RC_OK;
  const CallResult tried = retry_unopened(first, lock, open_mutex, call);
  const bool again = tried.failed() && tried.code != ERROR_INVALID_HANDLE;
  return kModule.check(again ? call() : tried, function, line);
}

}  // namespace

void oss_request_sys_lock() {
  if (const APIRET code = Dos16SemRequest(&shared().ram_sys_lock, SEM_INDEFINITE_WAIT)) {
    kModule.note(text::format("Dos16SemRequest = %d.", code));
  }
}

void oss_release_sys_lock() {
  if (const APIRET code = Dos16SemClear(&shared().ram_sys_lock)) {
    kModule.note(text::format("Dos16SemClear = %d.", code));
  }
}

OSS_RC oss_create_lock(u32* plock_to_create, u32 take) {
  if (plock_to_create == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (!process.attached()) return kModule.report(kNotAttached);
  if (const OSS_RC rc = kModule.check(request_creation(OSS_CREATE_LOCK, take, plock_to_create))) {
    return rc;
  }
  if (const OSS_RC rc = kModule.check(open_mutex(*plock_to_create))) return rc;
  if (take != 1) return OSS_RC_OK;
  return kModule.check(SYS(DosRequestMutexSem(*plock_to_create, SEM_INDEFINITE_WAIT)));
}

OSS_RC oss_request_lock(u32 lock_requested, u32 u32_timeout) {
  if (lock_requested == 0) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (!process.attached()) return kModule.report(kNotAttached);
  return with_second_try(lock_requested,
                         [=] { return SYS(DosRequestMutexSem(lock_requested, u32_timeout)); });
}

// Works after a detach as well, or a lock held until then would keep the others waiting.
OSS_RC oss_release_lock(u32 lock_to_release) {
  if (lock_to_release == 0) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return with_second_try(lock_to_release, [=] { return SYS(DosReleaseMutexSem(lock_to_release)); });
}

OSS_RC oss_destroy_lock(u32 lock_to_destroy) {
  if (lock_to_destroy == 0) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (!process.attached()) return kModule.report(kNotAttached);
  const auto close = [=] { return SYS(DosCloseMutexSem(lock_to_destroy)); };
  if (const OSS_RC rc = kModule.check(use_handle(lock_to_destroy, open_mutex, close))) return rc;
  return kModule.check(request_close(OSS_CLOSE_LOCK, lock_to_destroy));
}
