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
  const bool found = buffer == nullptr
                         ? PrfQueryProfileSize(HINI_USERPROFILE, application, key, length)
                         : PrfQueryProfileData(HINI_USERPROFILE, application, key, buffer, length);
  if (found) return OSS_RC_OK;
  trace_last_error("PrfQueryProfileError");
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}

OSS_RC oss_set_profile_data(const char* application, const char* key, u32 length,
                            const void* data) {
  // The profile would take either for a deletion, which the caller cannot have meant.
  if (key == nullptr || (data == nullptr && length != 0)) {
    return kModule.report(OSS_RC_GENERAL_FAILURE);
  }
  if (PrfWriteProfileData(HINI_USERPROFILE, application, key, data, length)) return OSS_RC_OK;
  trace_last_error("PrfWriteProfileData");
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}

OSS_RC oss_delete_profile_data(const char* application, const char* key) {
  if (PrfWriteProfileData(HINI_USERPROFILE, application, key, nullptr, 0)) return OSS_RC_OK;
  if (trace_last_error("PrfWriteProfileData") == PMERR_NOT_IN_IDX) return OSS_RC_OK;
  return kModule.report(OSS_RC_GENERAL_FAILURE);
}
