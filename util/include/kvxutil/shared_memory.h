// Shared memory outside the heap: by a name of the form \SHAREMEM\..., or given to a process.
// A call that returns FALSE leaves its pointers null.
#pragma once

#include "cp/errors.h"

extern "C" {

// Creates the object; a name that is taken fails.
BOOL co_allocshrmem(const char* name, u32 size, void** out);
// Opens an object that exists.
BOOL co_getshrmem(const char* name, void** out);
// Creates the object or, when it exists, opens it at the size it has.
BOOL co_allocgetshrmem(const char* name, u32 size, void** out);

// Makes an unnamed object and gives it to the process, unless that is 0. `second_out`, which may be
// null, gets the address too.
BOOL co_allocgivmem(PID process, u32 size, void** out, void** second_out);

// Either ends the caller's access to an object of either kind.
APIRET co_ungivemem(void* base);
APIRET co_unsharemem(void* base);

}  // extern "C"
