// Printing to a debug console: any program that owns the queue \QUEUES\PRINTF32.
//
// Each element is one line of at most 101 columns. Its request is the time in seconds since 1970,
// its data a shared block with the line and a NUL, which the console frees, and its size that of
// the block, negated when the line rang the bell.
#pragma once

#include <cstddef>

#include "base/types.h"

namespace oss {

// The most characters that one print takes; the rest of a longer text is lost.
constexpr std::size_t kLongestPrint = 250;

// Returns how many characters were taken, 0 without a console, or less on failure.
[[gnu::format(printf, 1, 2)]] i32 printf32_print(const char* format, ...);

}  // namespace oss
