// Files that the layer leaves in the root for the user: desktop objects and print jobs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/root.h"

namespace pm {

// Keeps other threads and processes that lock the same folder of the root waiting. The lock lies
// on a private file beside the folder, so that the folder holds only what the user put there.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder);

 private:
  host::PrivateLock lock_;
};

// A path directly in the folder that is not taken yet, named after a title in UTF-8, whatever that
// holds. It stays free while the caller has the folder locked.
std::filesystem::path free_path(const std::filesystem::path& folder, std::string_view title,
                                std::string_view extension);

// Afterwards the file is either whole or as it was.
enum class FileKind { kPlain, kRunnable };
bool write_whole_file(const std::filesystem::path& path, std::string_view content, FileKind kind);

constexpr bool is_control(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7F'; }

}  // namespace pm
