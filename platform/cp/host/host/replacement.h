#pragma once

#include <filesystem>

#include "cp/errors.h"

namespace host {

// A file written beside its target and renamed over it, so that the target is always either the old
// file or the whole new one. Without commit nothing stays.
class Replacement {
 public:
  explicit Replacement(std::filesystem::path target);
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;
  ~Replacement();

  // ERROR_SHARING_VIOLATION when the target is in use, ERROR_ACCESS_DENIED when it is read-only.
  APIRET open();

  int descriptor() const { return descriptor_; }

  // Flushes first when it replaces a file.
  APIRET commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int descriptor_ = -1;
};

}  // namespace host
