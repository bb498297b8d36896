// Entries of the user profile.

#include "base/text.h"
#include "failures.h"
#include "profile/profile.h"

namespace {

constexpr oss::Module kModule("ossprf.c");

// Traces why a profile call has failed, and returns the error's own number.
u16 trace_last_error(const char* call, u32 line = __builtin_LINE()) {
  const u32 error = WinGetLastError();
  kModule.note(text::format("WinGetLastError after %s returned: %lx", call, u64{error}),
               OSS_TRACE_OSS, line);
  return static_cast<u16>(error);
}

}  // namespace

OSS_RC oss_query_profile_data(const char* application, const char* key, u32* length, void* buffer) {
  if (length == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  const bool found = buffer == nullptr
                         ? PrfQueryProfileSize(HINI_USERPROFILE, application, key, length)
                         : PrfQueryProfileData(HINI_USERPROFILE, application, key, buffer, length);
  if (found) return OSS_RC_OK;
  trace_last_error("PrfQueryProfileError");
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}

OSS_RC oss_set_profile_data(const char* application, const char* key, u32 length,
                            const void* data) {
  // To the profile, a null key or null data would mean "delete".
  if (application == nullptr || key == nullptr || data == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  if (PrfWriteProfileData(HINI_USERPROFILE, application, key, data, length)) return OSS_RC_OK;
  trace_last_error("PrfWriteProfileData");
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}

OSS_RC oss_delete_profile_data(const char* application, const char* key) {
  if (application == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (PrfWriteProfileData(HINI_USERPROFILE, application, key, nullptr, 0)) return OSS_RC_OK;
  if (trace_last_error("PrfWriteProfileData") == PMERR_NOT_IN_IDX) return OSS_RC_OK;
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}
