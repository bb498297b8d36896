// Tells a signal handler whether the code it interrupted may hold a lock of the C library.
#pragma once

#include <ucontext.h>

namespace cp {

// Must be called before the first handler asks.
void locate_runtime_libraries();

// True outside the C library, and inside it at a system call that had to wait.
bool is_safe_point(const ucontext_t& interrupted);

}  // namespace cp
