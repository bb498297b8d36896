#include "messages.h"

#include "cp/threads.h"
#include "kvxutil/logging.h"
#include "kvxutil/services.h"

namespace {

constexpr Tracer kTrace("utfunc.obj");

constexpr int kRetries = 100;
constexpr u32 kRetryPause = 50;  // in milliseconds
constexpr u32 kInternalErrorMessage = 2050;

}  // namespace

bool util::post_with_retries(const Tracer& trace, const QMSG& message, u32 line) {
  if (message.hwnd == 0) return false;

  for (int attempt = 0; attempt <= kRetries; ++attempt) {
    if (attempt > 0) DosSleep(kRetryPause);
    if (WinPostMsg(message.hwnd, message.msg, message.mp1, message.mp2)) return true;
  }
  trace.error().value("Post_message() failed", message.msg, line);
  co_log_system_error(kInternalErrorMessage, trace.module(), line, 'E', message.hwnd, message.msg,
                      static_cast<u32>(message.mp2), nullptr);
  return false;
}

BOOL co_post_message(HWND window, u32 message, MPARAM mp1, MPARAM mp2) {
  const auto call = kTrace.enter();
  return util::post_with_retries(kTrace, {window, SHORT1FROMMP(message), SHORT1FROMMP(mp1), mp2});
}

MRESULT co_send_message(HWND window, u32 message, MPARAM mp1, MPARAM mp2) {
  const auto call = kTrace.enter();
  return window == 0 ? 1 : WinSendMsg(window, SHORT1FROMMP(message), SHORT1FROMMP(mp1), mp2);
}
