#include <unistd.h>

#include "arena.h"
#include "cp/semaphores.h"
#include "robust_mutex.h"
#include "semaphores.h"
#include "thread_control.h"
#include "thread_table.h"

namespace cp {
namespace {

struct Mutex {
  // Made once and kept for every later mutex of this index: a thread may still be waiting for it.
  RobustMutex lock;
  std::atomic<bool> made;
  u32 requests;  // the owner's

  bool is_mine() const { return lock.owner() == this_host_id(); }
};

Mutex& mutex_at(u32 index) { return table_in<Mutex[kMaxObjects]>(Region::kMutexes)[index]; }

Mutex* open_mutex(HMTX handle) {
  return is_open(handle, Kind::kMutex) ? &mutex_at(index_of(handle)) : nullptr;
}

// A RAM semaphore holds the handle of a mutex, made at its first request and again when all who
// used it have ended.
APIRET mutex_behind(RAMSEM& semaphore, HMTX* mutex) {
  *mutex = semaphore.state;
  while (!is_open(*mutex, Kind::kMutex) && DosOpenMutexSem(*mutex) != NO_ERROR) {
    HMTX fresh = 0;
    if (const APIRET error = DosCreateMutexSem(nullptr, &fresh, false)) return error;
    if (!semaphore.state.compare_exchange_strong(*mutex, fresh)) DosCloseMutexSem(fresh);
    *mutex = semaphore.state;
  }
  return NO_ERROR;
}

}  // namespace

void abandon_mutexes() {
  if (!is_attached()) return;
  const u32 self = gettid();
  for (u32 index = 0; index < index_limit(); ++index) {
    Mutex& mutex = mutex_at(index);
    if (mutex.made && mutex.lock.owner() == self) mutex.lock.unlock();
  }
}

}  // namespace cp

using namespace cp;

APIRET DosCreateMutexSem(const char* name, HMTX* mutex, bool owned) {
  const APIRET result = create_semaphore(Kind::kMutex, name, mutex, [](u32 index) {
    Mutex& fresh = mutex_at(index);
    if (!fresh.made) new (&fresh.lock) RobustMutex;
    fresh.made = true;
  });
  // Mutexes are opened by handle alone, so nobody can come between.
  return result == NO_ERROR && owned ? DosRequestMutexSem(*mutex, SEM_INDEFINITE_WAIT) : result;
}

APIRET DosOpenMutexSem(HMTX mutex) {
  ObjectTable table;
  return table && table.open(mutex, Kind::kMutex) ? NO_ERROR : ERROR_INVALID_HANDLE;
}

APIRET DosCloseMutexSem(HMTX mutex) {
  ObjectTable table;
  const Mutex* open = open_mutex(mutex);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (const u32 owner = open->lock.owner(); owner != 0 && find_host_thread(owner) != nullptr) {
    return ERROR_SEM_BUSY;
  }
  table.close(mutex);
  return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX mutex, u32 timeout) {
  Mutex* open = open_mutex(mutex);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  const Unstoppable unstoppable;
  // Most requests find the mutex free, so only one that does not asks who owns it.
  if (!open->lock.try_lock()) {
    if (open->is_mine()) {
      ++open->requests;
      return NO_ERROR;
    }
    if (!open->lock.lock(deadline_after(timeout))) return ERROR_TIMEOUT;
  }
  if (!is_open(mutex, Kind::kMutex)) {  // another thread closed it meanwhile
    open->lock.unlock();
    return ERROR_INVALID_HANDLE;
  }
  open->requests = 1;
  return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX mutex) {
  Mutex* open = open_mutex(mutex);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  if (!open->is_mine()) return ERROR_NOT_OWNER;
  const Unstoppable unstoppable;
  if (--open->requests == 0) open->lock.unlock();
  return NO_ERROR;
}

APIRET DosQueryMutexSem(HMTX mutex, u32* held) {
  if (held == nullptr) return ERROR_INVALID_PARAMETER;
  const Mutex* open = open_mutex(mutex);
  if (open == nullptr) return ERROR_INVALID_HANDLE;
  *held = open->is_mine() ? open->requests : 0;
  return NO_ERROR;
}

APIRET Dos16SemRequest(RAMSEM* semaphore, u32 timeout) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  HMTX mutex = 0;
  if (const APIRET error = mutex_behind(*semaphore, &mutex)) return error;
  if (mutex_at(index_of(mutex)).is_mine()) return ERROR_TIMEOUT;  // no wait could end otherwise
  return DosRequestMutexSem(mutex, timeout);
}

APIRET Dos16SemClear(RAMSEM* semaphore) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  HMTX mutex = 0;
  if (const APIRET error = mutex_behind(*semaphore, &mutex)) return error;
  return mutex_at(index_of(mutex)).lock.owner() == 0 ? NO_ERROR : DosReleaseMutexSem(mutex);
}
