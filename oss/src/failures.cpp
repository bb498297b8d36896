#include "failures.h"

#include <string>

#include "messages.h"
#include "trace.h"

namespace oss {
namespace {

struct Mapping {
  APIRET code;
  OSS_RC rc;
};

constexpr Mapping kMappings[] = {
    {2, OSS_RC_NOT_FOUND},               // file not found
    {3, OSS_RC_NOT_FOUND},               // path not found
    {4, OSS_RC_RESOURCE_UNAVAILABLE},    // too many open files
    {5, OSS_RC_RESOURCE_UNAVAILABLE},    // access denied
    {6, OSS_RC_INVALID_PARAMETER},       // invalid handle
    {8, OSS_RC_NO_MEMORY},               // not enough memory
    {11, OSS_RC_RESOURCE_UNAVAILABLE},   // bad format
    {12, OSS_RC_OK},                     // invalid access, which counts as success
    {26, OSS_RC_RESOURCE_UNAVAILABLE},   // unknown kind of disk
    {32, OSS_RC_RESOURCE_UNAVAILABLE},   // sharing violation
    {33, OSS_RC_RESOURCE_UNAVAILABLE},   // lock violation
    {36, OSS_RC_RESOURCE_UNAVAILABLE},   // sharing buffer exceeded
    {87, OSS_RC_INVALID_PARAMETER},      // invalid parameter
    {95, OSS_RC_RESOURCE_UNAVAILABLE},   // interrupted call
    {108, OSS_RC_RESOURCE_UNAVAILABLE},  // drive locked
    {123, OSS_RC_INVALID_NAME},          // invalid name
    {127, OSS_RC_INVALID_NAME},          // entry point not found
    {190, OSS_RC_RESOURCE_UNAVAILABLE},  // module of the wrong type
    {191, OSS_RC_RESOURCE_UNAVAILABLE},  // module with a bad signature
    {192, OSS_RC_RESOURCE_UNAVAILABLE},  // module marked invalid
    {193, OSS_RC_RESOURCE_UNAVAILABLE},  // module of a bad format
    {288, OSS_RC_NOT_OWNER},             // not the owner
    {290, OSS_RC_TOO_MANY_HANDLES},      // too many handles
    {295, OSS_RC_RESOURCE_UNAVAILABLE},  // a library's initialisation failed
    {301, OSS_RC_SEM_BUSY},              // semaphore busy
    {309, OSS_RC_INVALID_PARAMETER},     // invalid thread id
    {323, OSS_RC_INVALID_PARAMETER},     // invalid timer semaphore
    {326, OSS_RC_INVALID_PARAMETER},     // invalid timer handle
    {333, OSS_RC_QUEUE_NO_ELEMENT},      // no such queue element
    {334, OSS_RC_QUEUE_NO_MEMORY},       // queue out of memory
    {336, OSS_RC_INVALID_PARAMETER},     // invalid queue priority
    {337, OSS_RC_QUEUE_INVALID},         // invalid queue handle
    {342, OSS_RC_QUEUE_EMPTY},           // queue empty
    {640, OSS_RC_TIMEOUT},               // time-out
};

}  // namespace

std::optional<OSS_RC> listed_rc(APIRET code) {
  for (const Mapping& mapping : kMappings) {
    if (mapping.code == code) return mapping.rc;
  }
  return std::nullopt;
}

OSS_RC orc_map_os2_rc(APIRET code, const char* file, u32 line) {
  if (const std::optional<OSS_RC> rc = listed_rc(code)) return *rc;
  oss_log_error(kUnexpectedSystemError, file, line, 'E', 1, std::to_string(code).c_str(), 0);
  return OSS_RC_GENERAL_FAILURE;
}

void Module::note(std::string_view text, u32 component, u32 line) const {
  trace_text(component, file_, line, text);
}

void Module::note(const CallResult& result, u32 line) const {
  if (!result.failed()) return;
  oss_log_trace(OSS_TRACE_OSS, file_, line, "%s returned OS/2 rc: %d.", result.call, result.code);
}

OSS_RC Module::report(OSS_RC rc, const char* function, u32 line) const {
  if (rc != OSS_RC_OK) {
    oss_log_trace(OSS_TRACE_OSS, file_, line, "%s() returned OSS rc: %lx.", function, u64{rc});
  }
  return rc;
}

}  // namespace oss
