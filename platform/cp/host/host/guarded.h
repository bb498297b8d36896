#pragma once

#include <mutex>

#include "host/sync.h"

namespace host {

// Locks the process's one value of type T, which is made at first use and never destroyed. No
// thread is stopped while it holds the lock, so exit lists can use the value too.
template <typename T>
class Guarded {
 public:
  T* operator->() const { return &value(); }
  T& operator*() const { return value(); }

 private:
  static SharedLock& lock() {
    static SharedLock only;
    return only;
  }

  static T& value() {
    static T* const only = new T();
    return *only;
  }

  std::scoped_lock<SharedLock> held_{lock()};
};

}  // namespace host
