#pragma once

#include "kvxtrace.h"
#include "pm/messages.h"

namespace util {

// Posts the message, waiting about five seconds for room in the window's queue. When that is not
// enough, the failure is traced and logged in the name of `trace`'s module.
bool post_with_retries(const Tracer& trace, const QMSG& message, u32 line = __builtin_LINE());

}  // namespace util
