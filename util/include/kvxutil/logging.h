// Entries for the error log, and call events for the trace. `file` and `line` give the location
// that they show, and a null text shows as one blank.
#pragma once

#include "base/types.h"

extern "C" {

// Both log a message of the table with the last four arguments as its inserts %2 to %5, and return
// 0 once it is logged.
u32 co_log_system_error(u32 message, const char* file, u32 line, char severity, u32 value1,
                        u32 value2, u32 value3, const char* text);
u32 co_log_user_error(u32 message, const char* file, u32 line, char severity, u32 value,
                      const char* text1, const char* text2, const char* text3);

// Traces one of the events 2111 to 2124 under the component API.
void co_log_call_event(u32 event, const char* file, u32 line, u32 reserved1, u32 reserved2,
                       const char* call_name, const char* application, const char* person,
                       u32 network_result);

const char* co_util_version();

}  // extern "C"
