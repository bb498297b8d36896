// Mutex and event semaphores, shared by the processes of a root.
//
// A handle has the same value in every process, is never 0, and must be opened in a process before
// use there (else ERROR_INVALID_HANDLE). Opening is not counted: one close ends it. A semaphore and
// its name live until the last process that opened it closes it or ends. A stale handle never names
// a newer semaphore.
#pragma once

#include <atomic>

#include "cp/errors.h"

using HMTX = u32;
using HEV = u32;

constexpr u32 SEM_INDEFINITE_WAIT = 0xFFFFFFFF;  // other time-outs are in milliseconds

// `name` is of the form \SEM32\..., or null. A name that is taken: ERROR_DUPLICATE_NAME.
APIRET DosCreateMutexSem(const char* name, HMTX* mutex, bool owned);
APIRET DosOpenMutexSem(HMTX mutex);
// ERROR_SEM_BUSY while a thread of this process owns it.
APIRET DosCloseMutexSem(HMTX mutex);
// Requests by the owning thread nest. A mutex whose owner has ended is free.
APIRET DosRequestMutexSem(HMTX mutex, u32 timeout);
APIRET DosReleaseMutexSem(HMTX mutex);
// How often the calling thread holds the mutex.
APIRET DosQueryMutexSem(HMTX mutex, u32* held);

APIRET DosCreateEventSem(const char* name, HEV* event, bool posted);
// Opens by name into *event (ERROR_SEM_NOT_FOUND); with a null name, opens the handle *event.
APIRET DosOpenEventSem(const char* name, HEV* event);
APIRET DosCloseEventSem(HEV event);
// Releases every waiter, even when a reset follows at once. ERROR_ALREADY_POSTED if it was posted.
APIRET DosPostEventSem(HEV event);
// ERROR_ALREADY_RESET if it was not posted.
APIRET DosResetEventSem(HEV event);
APIRET DosWaitEventSem(HEV event, u32 timeout);

// A semaphore that lies in the caller's shared memory; zero is clear. It does not nest: a request
// by its holder times out at once. Only its holder clears it, or that thread's end.
struct RAMSEM {
  std::atomic<u32> state;
};
APIRET Dos16SemRequest(RAMSEM* semaphore, u32 timeout);
APIRET Dos16SemClear(RAMSEM* semaphore);
