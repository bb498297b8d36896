#pragma once

#include <mutex>

namespace host {

// Locks the process's one value of type T, which is made at first use and never destroyed. No
// thread is stopped while it holds the lock, so exit lists can use the value too.
template <typename T>
class Guarded {
 public:
  Guarded() : lock_(instance().lock) {}

  T* operator->() const { return &instance().value; }
  T& operator*() const { return instance().value; }

 private:
  struct Instance {
    std::mutex lock;
    T value;
  };

  static Instance& instance() {
    static auto* const only = new Instance();
    return *only;
  }

  std::scoped_lock<std::mutex> lock_;
};

}  // namespace host
