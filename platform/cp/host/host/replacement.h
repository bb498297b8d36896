#pragma once

#include <ctime>
#include <filesystem>
#include <string_view>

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
  // The new file keeps the old one's permissions, but for the run bit.
  APIRET open(bool runnable = false);
  // For a target that was just found missing: there is nothing to claim. Should one appear
  // meanwhile, commit replaces it.
  APIRET open_new(bool runnable = false);

  int descriptor() const { return descriptor_; }
  APIRET write(std::string_view bytes) const;
  // Sets the time of the last change; call it after the last write.
  APIRET set_time(timespec changed) const;

  // Flushes first when it replaces a file.
  APIRET commit();

 private:
  APIRET create(bool runnable);

  std::filesystem::path target_;
  std::filesystem::path temporary_;  // empty while the new file has no name
  int descriptor_ = -1;
  int old_file_ = -1;  // locked, so that nobody starts to use it
};

}  // namespace host
