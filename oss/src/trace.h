// Where the trace goes: to the debug console, the fast-trace buffer or the trace file.
#pragma once

#include <string_view>

#include "kvxoss.h"

namespace oss {

// A line of this component is written whenever anything is traced.
constexpr u32 kEveryComponent = 0xFFFFFFFF;

// Switches the trace on for a new cycle and writes its banner. `setting` is what KVX_TRACE said.
OSS_RC begin_trace(u32 mask, std::string_view setting);

// Traces a text of the system's own, in which any insert is already escaped: its line breaks are
// kept. Cut at the longest text that a line holds.
OSS_RC trace_text(u32 component, const char* file, u32 line, std::string_view text);

// Writes out what the fast-trace buffer still holds, and switches the trace off.
void end_trace();

}  // namespace oss
