#pragma once

#include "kvxoss.h"

namespace oss {

// Holds the system lock for a scope.
class [[nodiscard]] SystemLock {
 public:
  SystemLock() { oss_request_sys_lock(); }
  SystemLock(const SystemLock&) = delete;
  SystemLock& operator=(const SystemLock&) = delete;
  ~SystemLock() { oss_release_sys_lock(); }
};

}  // namespace oss
