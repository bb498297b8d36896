#pragma once

#include "base/types.h"

constexpr u32 kMicroChannelBus = 1;

// The machine's bus type; 0xFFFF when it cannot be asked.
u32 query_bus_type();
