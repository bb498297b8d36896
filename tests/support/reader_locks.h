// Another user (uid 65534) who may only read a file, and holds on it every lock that allows.
#pragma once

#include <filesystem>

#include "support/process.h"

namespace support {

// Needs root, to open the file before it becomes the other user. The locks last as long as the
// object.
class ReaderLocks {
 public:
  explicit ReaderLocks(const std::filesystem::path& file);

  // Whether it holds a lock of each kind, an exclusive whole-file lock among them.
  bool holds() const { return holds_; }

 private:
  Process holder_;
  bool holds_ = false;
};

}  // namespace support
