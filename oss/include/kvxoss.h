// KVXOSS, the operating-system services library.
//
// A process attaches with oss_init before it uses the heap, locks, semaphores, queues or named
// variables, which otherwise give OSS_RC_RESOURCE_UNAVAILABLE. Unless said otherwise a function
// returns 0 or one of the OSS_RC_ codes. Handles and heap addresses may be passed to any other
// attached process and used there as they are.
#pragma once

#include <cstdio>

#include "base/types.h"

using OSS_RC = u32;

enum : OSS_RC {
  OSS_RC_OK = 0,
  OSS_RC_NO_MEMORY = 0x5001,
  OSS_RC_INVALID_PARAMETER = 0x5002,
  OSS_RC_FILE_NOT_AVAILABLE = 0x5006,
  OSS_RC_QUEUE_INVALID = 0x500A,
  OSS_RC_QUEUE_NO_ELEMENT = 0x500B,
  OSS_RC_QUEUE_EMPTY = 0x500C,
  OSS_RC_QUEUE_NO_MEMORY = 0x500D,
  OSS_RC_TOO_MANY_HANDLES = 0x500E,
  OSS_RC_TIMEOUT = 0x500F,
  OSS_RC_NOT_OWNER = 0x5010,
  OSS_RC_NOT_FOUND = 0x5011,
  OSS_RC_RESOURCE_UNAVAILABLE = 0x5012,
  OSS_RC_INVALID_NAME = 0x5014,
  OSS_RC_WRITE_ERROR = 0x5015,
  OSS_RC_FILE_OPEN_FAILED = 0x5018,
  OSS_RC_READ_ERROR = 0x5019,
  OSS_RC_END_OF_FILE = 0x501A,
  OSS_RC_REMOVE_FAILED = 0x501B,
  OSS_RC_CLOSE_FAILED = 0x501C,
  OSS_RC_SEM_BUSY = 0x501D,
  OSS_RC_VARIABLE_NOT_FOUND = 0x501E,
  OSS_RC_INTERNAL_ERROR = 0x5EEE,
  OSS_RC_GENERAL_FAILURE = 0x5FFF,
};

// Time-outs are in milliseconds.
constexpr u32 OSS_WAIT_FOREVER = 0xFFFFFFFF;

// The trace components that this set uses. KVX_TRACE names them, as in OSS+CDM.
enum : u32 {
  OSS_TRACE_ALL = 0x1,  // every line, whatever its component
  OSS_TRACE_QMP = 0x2,  // send the lines to the debug console
  OSS_TRACE_OSS = 0x4,
  OSS_TRACE_CDM = 0x100,
  OSS_TRACE_API = 0x400,
  OSS_TRACE_QIS = 0x20000,   // the installer and the utilities
  OSS_TRACE_MEM = 0x40000,   // damaged heap blocks
  OSS_TRACE_FST = 0x400000,  // collect the lines in memory
};

// Flags of oss_read_squeue and oss_read_queue. Without OSS_QUEUE_REMOVE they only peek.
enum : u32 { OSS_QUEUE_NO_WAIT = 2, OSS_QUEUE_REMOVE = 4 };

// Functions of oss_exit_list.
enum : u32 { OSS_EXIT_LIST_ADD = 1, OSS_EXIT_LIST_REMOVE = 2, OSS_EXIT_LIST_DONE = 3 };

constexpr u32 OSS_TIMER_PERIODIC = 1;

struct squeue_handle;
struct qqueue_struct;

extern "C" {

// ---- Attaching. Calls are counted; a process that ends while attached is detached for it.

// A process's first call takes half a second. At most 256 processes are attached at once. When the
// server of a cycle that has ended does not end within 10 seconds (it may have been stopped), the
// attach that would begin the next cycle, and a detach that ends one, give OSS_RC_TIMEOUT.
OSS_RC oss_init();
OSS_RC oss_term();

// ---- The shared heap. A block starts with one reference and is freed with its last.

OSS_RC odm_alloc_mem(void** out, u32 size, const char* file, u32 line);
OSS_RC odm_calloc_mem(void** out, u32 size, const char* file, u32 line);
OSS_RC oss_query_mem(void* block, u32* count, u32* size);
OSS_RC oss_register_mem(void* block, u32 references);
OSS_RC oss_release_mem(void* block);

// ---- The system lock: one for all processes, for short set-up steps. It does not nest.

void oss_request_sys_lock();
void oss_release_sys_lock();

// ---- Locks. They outlive their creator, nest, and are free again when their holder ends.

// The caller holds the new lock when `take` is 1.
OSS_RC oss_create_lock(u32* plock_to_create, u32 take);
// A request that times out takes twice its time-out.
OSS_RC oss_request_lock(u32 lock_requested, u32 u32_timeout);
OSS_RC oss_release_lock(u32 lock_to_release);
OSS_RC oss_destroy_lock(u32 lock_to_destroy);

// ---- Event semaphores. Waiters block while one is set and run while it is clear.

// The new semaphore is set when `posted` is 0.
OSS_RC oss_create_sem(u32* psem_to_create, u32 posted);
OSS_RC oss_set_sem(u32 sem_to_set);
OSS_RC oss_clear_sem(u32 sem_to_clear);
OSS_RC oss_wait_sem(u32 sem_to_wait_for, u32 u32_timeout);
OSS_RC oss_destroy_sem(u32 sem_to_destroy);

// ---- System queues: any process writes, the creator reads, the highest priority (0 to 15) first.
// They carry the address of the data, which should lie in the shared heap.

OSS_RC oss_create_squeue(squeue_handle** out);
OSS_RC oss_write_squeue(squeue_handle* queue, u32 request, u32 size, void* data, u32 priority);
// *element is 0 for the first element, or the code that a peek stored there: a read then takes that
// element, another peek the one after it.
OSS_RC oss_read_squeue(squeue_handle* queue, u32* request, u32* size, void** data, u32* priority,
                       u32* element, u32 flags);
OSS_RC oss_query_squeue(squeue_handle* queue, u32* count);
OSS_RC oss_destroy_squeue(squeue_handle* queue);

// ---- Heap queues: first in, first out, with many writers and one reader in any process.

OSS_RC oss_create_queue(qqueue_struct** out);
OSS_RC oss_write_queue(qqueue_struct* queue, u32 request, u32 size, void* data);
// `priority` and `element` are not used.
OSS_RC oss_read_queue(qqueue_struct* queue, u32* request, u32* size, void** data, u32* priority,
                      u32* element, u32 flags);
OSS_RC oss_query_queue(qqueue_struct* queue, u32* count);
OSS_RC oss_destroy_queue(qqueue_struct* queue);

// ---- Named variables. A name has at most 31 characters; a value may be a heap address.

OSS_RC oss_set_named_variable(const char* name, u32 value);
OSS_RC oss_query_named_variable(const char* name, u32* value);
OSS_RC oss_delete_named_variable(const char* name);

// ---- Processes, threads and timers.

// A priority of 10 to 41 puts the thread in the foreground-server class.
OSS_RC oss_begin_thread(void (*body)(void*), i32 priority, void* argument, TID* out);
[[noreturn]] void oss_exit_thread();
[[noreturn]] void oss_exit_process();
// The id is 0 until the process has called oss_init.
OSS_RC oss_get_pid(u32* out);
OSS_RC oss_get_tid(u32* out);
OSS_RC oss_suspend_thread(u32 milliseconds);
OSS_RC oss_kill_thread(TID thread);

// A process that is killed outright runs no exit list, so a library that counts its users keeps
// their keys. A key, unlike a process id, is never used again. oss_query_process gives 0 while the
// process lives and OSS_RC_NOT_FOUND afterwards.
OSS_RC oss_get_process_key(u64* out);
OSS_RC oss_query_process(u64 key);

// Routines run in ascending order as the process ends; each finishes with OSS_EXIT_LIST_DONE.
OSS_RC oss_exit_list(u32 function, u32 order, void (*routine)(u32 reason));

// Clears the semaphore after the interval: once, or again and again with OSS_TIMER_PERIODIC.
OSS_RC oss_start_timer(u32* out, u32 milliseconds, u32 type, u32 sem_to_clear);
OSS_RC oss_stop_timer(u32 timer);

// ---- Libraries, by module name or by path.

OSS_RC oss_load_library(const char* psz_libname, u32* plib_library);
OSS_RC oss_free_library(u32 lib_library);
OSS_RC oss_query_proc_addr(u32 lib_library, const char* psz_proc_name, void** p_pfn_proc_addr);

// ---- Unbuffered file streams on drive paths.

// OSS_RC_FILE_NOT_AVAILABLE means that only the file itself is missing.
OSS_RC oss_fopen(std::FILE** out, const char* path, const char* mode);
OSS_RC oss_fseek(std::FILE* stream, i32 offset, i32 origin);
OSS_RC oss_ftell(std::FILE* stream, i32* position);
OSS_RC oss_fread(void* buffer, u32 size, u32 count, std::FILE* stream, u32* items_read);
OSS_RC oss_fwrite(const void* data, u32 size, u32 count, std::FILE* stream, u32* items_written);
// Returns 0 or -1.
i32 oss_fchsize(std::FILE* stream, i32 length);
OSS_RC oss_fclose(std::FILE* stream);
OSS_RC oss_fremove(const char* path);

// ---- The user profile. Every failure is OSS_RC_GENERAL_FAILURE.

// A null buffer asks for the length only. A null key asks for the list of keys, a null application
// for that of the applications: names with their NULs, closed by an empty name. A buffer that is
// too small fails.
OSS_RC oss_query_profile_data(const char* application, const char* key, u32* length, void* buffer);
// Null data of length 0 removes the key.
OSS_RC oss_set_profile_data(const char* application, const char* key, u32 length, const void* data);
// A null key deletes the whole application. Deleting what is not there succeeds.
OSS_RC oss_delete_profile_data(const char* application, const char* key);

// ---- The trace and the error log. `file` and `line` give the location that a line shows.
// Both are written only while some process is attached, which need not be the caller.

// The text is cut at 255 characters.
[[gnu::format(printf, 4, 5)]] OSS_RC oss_log_trace(u32 component, const char* file, u32 line,
                                                   const char* format, ...);
// Changes the components traced by all processes; `text` is shown as the value of KVX_TRACE.
// Returns 0 or the system's error code.
u32 oss_trace_options(u32 mask, const char* text);

// Logs a message of the table. %1 is the location, %2 to %9 are the `count` strings that follow
// each other in `inserts`. `type` and `reserved` are not used.
OSS_RC oss_log_error(u32 message, const char* file, u32 line, char type, u32 count,
                     const char* inserts, u32 reserved);
// Logs a message with `text` and `code` as its inserts, and returns `code`.
u32 oss_log_standard_error(u32 message, const char* file, u32 line, u32 code, const char* text);
// Logs a message whose inserts are the formatted text, split at every |. `format` may be null.
[[gnu::format(printf, 4, 5)]] OSS_RC oss_printf_error(u32 message, const char* file, u32 line,
                                                      const char* format, ...);

}  // extern "C"
