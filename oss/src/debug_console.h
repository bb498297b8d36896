// Printing to a debug console: any program that owns the queue \QUEUES\PRINTF32.
//
// Each element is one line of at most 101 columns. Its request is the time in seconds since 1970,
// its data a shared block with the line and a NUL, which the console frees, and its size that of
// the block, negated when the line rang the bell.
#pragma once

#include "base/types.h"

namespace oss {

// Returns how many characters were taken (at most 250), 0 without a console, or less on failure.
[[gnu::format(printf, 1, 2)]] i32 printf32_print(const char* format, ...);

}  // namespace oss
