// How an operation reports that it has failed: in the trace, and as an OSS return code.
#pragma once

#include <optional>
#include <string_view>

#include "cp/errors.h"
#include "kvxoss.h"

namespace oss {

// What a system call returned, with the call's text for the trace.
struct CallResult {
  APIRET code = NO_ERROR;
  const char* call = "";

  bool failed() const { return code != NO_ERROR; }
};

#define SYS(...) (oss::CallResult{(__VA_ARGS__), #__VA_ARGS__})

// The answer to a process that is not attached.
constexpr OSS_RC kNotAttached = OSS_RC_RESOURCE_UNAVAILABLE;

// The OSS return code of a system code, if the table lists it.
std::optional<OSS_RC> listed_rc(APIRET code);

// Any other code is logged with the location of the call, and is a general failure.
OSS_RC orc_map_os2_rc(APIRET code, const char* file, u32 line);

// A source module as the trace names it. Each file that traces has one, named kModule.
class Module {
 public:
  constexpr explicit Module(const char* file) : file_(file) {}

  constexpr const char* file() const { return file_; }

  void note(std::string_view text, u32 component = OSS_TRACE_OSS,
            u32 line = __builtin_LINE()) const;

  // Traces a system call's failure, if it is one, and leaves it at that.
  void note(const CallResult& result, u32 line = __builtin_LINE()) const;

  // Passes on the result of `function`, and traces it if it is a failure.
  OSS_RC report(OSS_RC rc, const char* function = __builtin_FUNCTION(),
                u32 line = __builtin_LINE()) const;

  // Traces a system call's failure, if it is one, and gives its OSS return code.
  OSS_RC map(const CallResult& result, u32 line = __builtin_LINE()) const {
    if (!result.failed()) return OSS_RC_OK;
    note(result, line);
    return orc_map_os2_rc(result.code, file_, line);
  }

  // Makes a system call's result that of `function`. A failure is traced, mapped and reported.
  OSS_RC check(const CallResult& result, const char* function = __builtin_FUNCTION(),
               u32 line = __builtin_LINE()) const {
    return result.failed() ? report(map(result, line), function, line) : OSS_RC_OK;
  }

 private:
  const char* file_;
};

// For steps that go on whatever happens, and answer with the first thing that went wrong.
class FirstFailure {
 public:
  void add(OSS_RC rc) {
    if (rc_ == OSS_RC_OK) rc_ = rc;
  }
  OSS_RC rc() const { return rc_; }

 private:
  OSS_RC rc_ = OSS_RC_OK;
};

}  // namespace oss
