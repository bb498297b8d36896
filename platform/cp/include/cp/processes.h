// The calling process, its end, and the lives of the others.
#pragma once

#include "cp/errors.h"

// Either pointer may be null.
void DosGetInfoBlocks(TID* thread, PID* process);

// Exit-list routines run in ascending order, with the process's other threads ended, at exit, on
// SIGTERM, SIGINT and SIGHUP, and after a fault. Each gets one of these reasons: a bad access or
// instruction is TC_TRAP, an abort or an uncaught exception TC_EXCEPTION. Threads that have never
// used this layer run on, and a signal that the program ignores or handles itself is left to it.
enum : u32 { TC_EXIT = 0, TC_HARDERROR = 1, TC_TRAP = 2, TC_KILLPROCESS = 3, TC_EXCEPTION = 4 };
using PFNEXITLIST = void (*)(u32 reason);

// `function` is one of these plus 256 times the order. EXLST_EXIT says that the running routine is
// done; the next one starts when it has returned.
enum : u32 { EXLST_ADD = 1, EXLST_REMOVE = 2, EXLST_EXIT = 3 };
APIRET DosExitList(u32 function, PFNEXITLIST routine);

// EXIT_THREAD unwinds the stack. The process ends with its first thread.
enum ExitAction : u32 { EXIT_THREAD, EXIT_PROCESS };
[[noreturn]] void DosExit(ExitAction action, u32 result);

namespace cp {

// Names one life of a process. Unlike a process id it is never used again.
using ProcessKey = u64;
constexpr ProcessKey kNoProcess = 0;

// kNoProcess when no process has that id.
ProcessKey process_key(PID process);
ProcessKey this_process();

// Once this is false, whatever the process had open, owned or named is given up too.
bool process_lives(ProcessKey process);

// False when the process still lives after the time-out, in milliseconds.
bool wait_for_process_end(ProcessKey process, u32 timeout);

}  // namespace cp
