#include "kvxutil/logging.h"

#include <initializer_list>
#include <iterator>
#include <string>

#include "heap_text.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utlog.obj");

constexpr u32 kFirstCallEvent = 2111;
constexpr const char* kCallEvents[] = {
    "Person added to call.",
    "Person has left call.",
    "Network communications failure.",
    "Remote node has rejected our call.",
    "Entering or leaving passive mode.",
    "A call has ended.",
    "A remote node has requested that we start an application.",
    "A person has begun using a ORV application.",
    "A person has ceased to use a ORV application.",
    "A ORV application has unshared from the call.",
    "A call has started.",
    "A remote person has rejected our request to share a ORV appl.",
    "Request to join a call has been received.",
    "A ORV application has been shared.",
};

const char* call_event_text(u32 event) {
  const u32 index = event - kFirstCallEvent;
  return index < std::size(kCallEvents) ? kCallEvents[index] : "unknown evt-num";
}

const char* or_blank(const char* text) { return text ? text : " "; }

u32 log_entry(u32 message, const char* file, u32 line, char severity,
              std::initializer_list<std::string> inserts) {
  std::string joined;
  for (const std::string& insert : inserts) joined.append(insert).push_back('\0');

  const util::HeapText block(joined);
  if (block.result() != 0) {
    kTrace.error().value("no more oss memory, cannot log", block.result());
    return OSS_RC_NO_MEMORY;
  }
  const OSS_RC rc = oss_log_error(message, file, line, severity, inserts.size(), block.get(), 0);
  if (rc != OSS_RC_OK) kTrace.error().value("oss log failed", rc);
  return rc;
}

}  // namespace

u32 co_log_system_error(u32 message, const char* file, u32 line, char severity, u32 value1,
                        u32 value2, u32 value3, const char* text) {
  const auto call = kTrace.enter();
  return log_entry(
      message, file, line, severity,
      {std::to_string(value1), std::to_string(value2), std::to_string(value3), or_blank(text)});
}

u32 co_log_user_error(u32 message, const char* file, u32 line, char severity, u32 value,
                      const char* text1, const char* text2, const char* text3) {
  const auto call = kTrace.enter();
  return log_entry(message, file, line, severity,
                   {std::to_string(value), or_blank(text1), or_blank(text2), or_blank(text3)});
}

void co_log_call_event(u32 event, const char* file, u32 line, u32 /*reserved1*/, u32 /*reserved2*/,
                       const char* call_name, const char* application, const char* person,
                       u32 network_result) {
  const auto call = kTrace.enter();
  oss_log_trace(OSS_TRACE_API, file, line,
                "KVX%luI %s \n call_name[%s], appl_name[%s], person[%s], ncl rc[%lu]", u64{event},
                call_event_text(event), or_blank(call_name), or_blank(application),
                or_blank(person), u64{network_result});
}

const char* co_util_version() {
  const auto call = kTrace.enter();
  return "UTILITIES version 0.0.025";
}
