// Where the trace goes: to the debug console, the fast-trace buffer or the trace file.
#pragma once

#include <string_view>

#include "kvxoss.h"

namespace oss {

// A line of this component is written whenever anything is traced.
constexpr u32 kEveryComponent = 0xFFFFFFFF;

// Switches the trace on for a new cycle and writes its banner. `setting` is what KVX_TRACE said.
OSS_RC begin_trace(u32 mask, std::string_view setting);

// Writes out what the fast-trace buffer still holds, and switches the trace off.
void end_trace();

}  // namespace oss
