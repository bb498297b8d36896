// Semaphore handles pass between processes by value, and each process opens one at its first use.
#pragma once

#include "cp/semaphores.h"
#include "failures.h"

namespace oss {

CallResult open_mutex(HMTX mutex);
CallResult open_event(HEV event);

// The server closes a destroyed semaphore a moment later. From this call on nobody opens it anew.
void retire_handle(u32 handle);

// Goes on from the first result of a call on a handle: if the process had not opened that yet,
// opens it and calls once more.
template <typename Call>
CallResult retry_unopened(const CallResult& first, u32 handle, CallResult (*open)(u32), Call call) {
  if (first.code != ERROR_INVALID_HANDLE) return first;
  const CallResult opened = open(handle);
  return opened.failed() ? opened : call();
}

// Makes a call on a handle, opening the handle if need be.
template <typename Call>
CallResult use_handle(u32 handle, CallResult (*open)(u32), Call call) {
  return retry_unopened(call(), handle, open, call);
}

// Holds one of the library's own mutexes for a scope, if it can be taken.
class [[nodiscard]] MutexLock {
 public:
  explicit MutexLock(HMTX mutex)
      : mutex_(mutex), result_(use_handle(mutex, open_mutex, [mutex] {
          return SYS(DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT));
        })) {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  ~MutexLock() {
    if (held()) DosReleaseMutexSem(mutex_);
  }

  bool held() const { return !result_.failed(); }
  const CallResult& result() const { return result_; }

 private:
  HMTX mutex_;
  CallResult result_;
};

// Creates one of the library's own mutexes, unnamed and unowned.
CallResult create_mutex(std::atomic<HMTX>& handle);

}  // namespace oss
