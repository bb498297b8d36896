// The folder that stands for one machine, and how its drives and texts map to the host.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cp/errors.h"

namespace host {

// The root's real path; it is made on first use. Empty when it cannot be, or when it belongs to
// another user.
const std::filesystem::path& root();

// Whether the user of this process is `owner`, the owner of the root or of something that it
// holds. When not, says so on standard error: the root is then not to be used.
bool is_own(const std::filesystem::path& path, u32 owner);

// Opens a file of the root, and makes it when it is missing, private to the user: never through a
// link, and only a regular file of the user's, whose mode then allows nobody else to read it. A
// descriptor, or -1.
int open_private(const std::filesystem::path& path, int flags);

// Keeps other threads and processes that take the same lock waiting. It is held on a file made by
// open_private, which no other user can open, and so none can hold it to stop the user's work.
class PrivateLock {
 public:
  explicit PrivateLock(const std::filesystem::path& lock_file);
  PrivateLock(const PrivateLock&) = delete;
  PrivateLock& operator=(const PrivateLock&) = delete;
  ~PrivateLock();

 private:
  int descriptor_;
};

// What machine.conf says, read once.
struct Machine {
  u32 country = 1;
  u32 code_page = 850;
  bool micro_channel = false;
  bool mouse = true;
};
const Machine& machine();

// The host path of a drive path. ERROR_FILE_NOT_FOUND means that only the last name is missing;
// *host_path is then the name to create.
APIRET to_host_path(std::string_view drive_path, std::filesystem::path* host_path);

// The full drive path of a host path, on the deepest drive that holds it.
std::optional<std::string> to_drive_path(const std::filesystem::path& host_path);

// Between the code page and UTF-8. Bytes that mean nothing become U+FFFD; a text that the code page
// cannot hold has no answer.
std::string to_utf8(std::string_view text);
std::optional<std::string> from_utf8(std::string_view text);

bool is_lead_byte(u8 byte);

}  // namespace host
