// The forms in which the installer and the utilities write their trace.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kvxoss.h"

// Writes the trace lines of one source module. Each file that traces has one, named kTrace.
class Tracer {
 public:
  // Traces the entry of a function and, when it goes out of scope, the return.
  class [[nodiscard]] Call {
   public:
    Call(const char* module, const char* function, u32 line) : module_(module), line_(line) {
      oss_log_trace(OSS_TRACE_QIS, module_, line_, "%s-> ENTER", function);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;
    ~Call() { oss_log_trace(OSS_TRACE_QIS, module_, line_, "  <-LEAVE"); }

   private:
    const char* module_;
    u32 line_;
  };

  constexpr explicit Tracer(const char* module, const char* prefix = "")
      : module_(module), prefix_(prefix) {}

  constexpr const char* module() const { return module_; }

  // The same forms, marked as lying on a failure path.
  constexpr Tracer error() const { return Tracer(module_, "ERROR "); }

  Call enter(const char* function = __builtin_FUNCTION(), u32 line = __builtin_LINE()) const {
    return {module_, function, line};
  }

  void note(const char* text, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %sNB %s", prefix_, text);
  }

  void value(const char* name, i64 number, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %s%s I4 %ld", prefix_, name, number);
  }

  void short_value(const char* name, i64 number, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %s%s I2 %d", prefix_, name,
                  static_cast<i16>(number));
  }

  void hex(const char* name, u64 number, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %s%s X4 %lx", prefix_, name, number);
  }

  void text(const char* name, std::string_view string, u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %s%s STR %.*s", prefix_, name,
                  static_cast<int>(string.size()), string.empty() ? "" : string.data());
  }

  // The length of a buffer, then its first 32-bit words.
  void buffer(const char* name, const void* data, std::size_t length, std::size_t most_words = 20,
              u32 line = __builtin_LINE()) const {
    oss_log_trace(OSS_TRACE_QIS, module_, line, "  %sBUF %s LEN %ld BYTES", prefix_, name,
                  static_cast<long>(length));
    for (std::size_t at = 0; at < std::min(length, most_words * sizeof(u32)); at += sizeof(u32)) {
      u32 word = 0;
      std::memcpy(&word, static_cast<const char*>(data) + at, std::min(sizeof word, length - at));
      oss_log_trace(OSS_TRACE_QIS, module_, line, "\t\t\t%8.8X", word);
    }
  }

 private:
  const char* module_;
  const char* prefix_;
};
