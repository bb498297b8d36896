// How the library fails, traces and logs.
//
// What cannot go on throws a Failure. Every exported function runs its work through Log::call,
// which turns that into a trace line and a return code.
#pragma once

#include <string>
#include <utility>

#include "kvxcdm.h"
#include "kvxoss.h"

namespace cdm {

struct Failure {
  CDM_RC code;
  std::string reason;
};

[[noreturn]] inline void fail(CDM_RC code, std::string reason) {
  throw Failure{code, std::move(reason)};
}

// The library's messages in the error log.
enum class Message : u32 {
  kUnexpectedPath = 1450,
  kNoMemory = 1451,
  kSmallerBuffers = 1452,
  kNoMemoryToCompact = 1460,
  kCannotMakeHeapFile = 1461,
  kBadMagic = 1462,
  kCannotReadHeapFile = 1463,
  kCannotOpenDatabase = 1470,
  kNoSpaceInFile = 1471,
  kCannotLoadModule = 1481,
  kBadIdInProfile = 1482,
};

// The trace and the error log of one source module.
struct Log {
  const char* module;

  void note(const char* text, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_CDM, module, line, "%s", text);
  }

  void error(Message message, const char* insert = "", u32 line = __builtin_LINE()) const {
    oss_printf_error(static_cast<u32>(message), module, line, "%s", insert);
  }

  // Whether a call of OSS succeeded; a failure is traced.
  bool check(const char* function, OSS_RC rc, u32 line = __builtin_LINE()) const {
    if (rc == OSS_RC_OK) return true;
    oss_log_trace(OSS_TRACE_CDM, module, line, "%s failed rc = %ld", function, long{rc});
    return false;
  }

  // Traces the function's name and runs its work, which gives a CDM_RC or nothing.
  template <typename Work>
  CDM_RC call(const char* function, Work work, u32 line = __builtin_LINE()) const {
    note(function, line);
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        return CDM_OK;
      } else {
        return work();
      }
    } catch (const Failure& failure) {
      oss_log_trace(OSS_TRACE_CDM, module, line, "%s (%s)", function, failure.reason.c_str());
      return failure.code;
    }
  }
};

inline constexpr Log kCdmLog{"cdm"};
inline constexpr Log kHeapLog{"cdmhf"};
inline constexpr Log kStandardLog{"cdmstd"};
inline constexpr Log kSmallLog{"cdmsmall"};

}  // namespace cdm
