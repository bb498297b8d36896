// Window messages, programs, heap blocks, characters and other small services.
#pragma once

#include "cp/system.h"
#include "pm/messages.h"

// Results of co_exec_asynch.
enum : u32 { CO_EXEC_OK = 0, CO_EXEC_FAILED = 1, CO_EXEC_NO_MEMORY = 2 };

constexpr u32 CO_LEAD_BYTE_ENTRIES = 256;

extern "C" {

// ---- Window messages. The message number and mp1 are cut to 16 bits.

// Keeps trying for about five seconds, then logs the failure.
BOOL co_post_message(HWND window, u32 message, MPARAM mp1, MPARAM mp2);
// A null window answers 1.
MRESULT co_send_message(HWND window, u32 message, MPARAM mp1, MPARAM mp2);

// ---- Programs and the calling process.

// Starts an independent session; `parameters` may be null. Returns 0 or -1.
i32 co_start_program(const char* program, const char* parameters, PID* process);
// Starts a child without waiting for it. The arguments, which a null ends, are joined by blanks.
u32 co_exec_asynch(const char* program, const char* const* arguments);

// The process's other threads stand still between these two.
APIRET co_enter_critical();
APIRET co_exit_critical();

// 0 until the process has called oss_init.
PID co_get_pid();

// Frequency 0 sounds the warning alarm. The result is that of WinAlarm, or else of DosBeep.
u32 co_beep(u16 frequency, u16 milliseconds);

// ---- Zero-filled blocks of the shared heap. Both return 0 or -1.

i32 co_alloc_mem(void** out, u32 size);
i32 co_release_mem(void* block);

// ---- Strings. As strcat and strncpy, but they return 0.

i32 co_strcat(char* destination, const char* source);
i32 co_strncpy(char* destination, const char* source, u16 size);

// ---- Double-byte characters.

// Until a process calls this, the library takes every byte for a character. Entry b of `lead_bytes`
// becomes 1 when b starts a double-byte character; *dbcs, and the result, say whether any does.
BOOL co_init_dbcs(HAB anchor, u32 lead_bytes[CO_LEAD_BYTE_ENTRIES], BOOL* dbcs,
                  COUNTRYCODE* country, HAB* anchor_out);

// Character `index`, counted from 0, with its first byte in the high half; 0 beyond the end.
u16 co_get_nth_char(const char* string, u32 index);

}  // extern "C"
