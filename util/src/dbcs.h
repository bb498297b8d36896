// Walks strings by whole characters, so that a trail byte is never taken for a separator. Until
// the process has called co_init_dbcs, every byte is a character.
#pragma once

namespace util {

// The character after the one at `at`; at the string's end, `at` itself.
const char* next_char(const char* at);

// The first character from `at` on that is `wanted`, or else the string's end.
const char* find_char(const char* at, char wanted);

}  // namespace util
