// Event semaphores. "Set" is the system's reset, and "clear" its post.

#include <algorithm>
#include <initializer_list>

#include "handles.h"
#include "library_data.h"
#include "server_link.h"

using namespace oss;

namespace {

constexpr Module kModule("osssem.c");

// Makes a call on a semaphore on behalf of `function`. The `harmless` codes count as success.
template <typename Call>
OSS_RC operate(HEV event, Call call, std::initializer_list<APIRET> harmless = {},
               const char* function = __builtin_FUNCTION(), u32 line = __builtin_LINE()) {
  if (!process.attached()) return kModule.report(kNotAttached, function, line);
  const CallResult result = use_handle(event, open_event, call);
  if (std::ranges::count(harmless, result.code) != 0) return OSS_RC_OK;
  return kModule.check(result, function, line);
}

}  // namespace

OSS_RC oss_create_sem(u32* psem_to_create, u32 posted) {
  if (psem_to_create == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (!process.attached()) return kModule.report(kNotAttached);
  if (const OSS_RC rc = kModule.check(request_creation(OSS_CREATE_SEM, posted, psem_to_create))) {
    return rc;
  }
  return kModule.check(open_event(*psem_to_create));
}

OSS_RC oss_set_sem(u32 sem_to_set) {
  return operate(sem_to_set, [=] { return SYS(DosResetEventSem(sem_to_set)); },
                 {ERROR_ALREADY_RESET});
}

OSS_RC oss_clear_sem(u32 sem_to_clear) {
  return operate(sem_to_clear, [=] { return SYS(DosPostEventSem(sem_to_clear)); },
                 {ERROR_ALREADY_POSTED, ERROR_TOO_MANY_POSTS});
}

OSS_RC oss_wait_sem(u32 sem_to_wait_for, u32 u32_timeout) {
  return operate(sem_to_wait_for,
                 [=] { return SYS(DosWaitEventSem(sem_to_wait_for, u32_timeout)); });
}

OSS_RC oss_destroy_sem(u32 sem_to_destroy) {
  if (!process.attached()) return kModule.report(kNotAttached);
  const auto close = [=] { return SYS(DosCloseEventSem(sem_to_destroy)); };
  if (const OSS_RC rc = kModule.check(use_handle(sem_to_destroy, open_event, close))) return rc;
  return kModule.check(request_close(OSS_CLOSE_SEM, sem_to_destroy));
}
