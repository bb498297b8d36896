#include "search_path.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/text.h"
#include "directory_names.h"
#include "drives.h"
#include "host/root.h"
#include "host_errors.h"

namespace cp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPathCharacters = "\\/:";
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr uid_t kSystemUser = 0;

std::string missing_extension(std::string_view name, std::string_view extension) {
  const std::string utf8 = host::to_utf8(name);
  const std::string last = utf8.substr(utf8.find_last_of(kPathCharacters) + 1);
  return std::string(text::contains(last, ".") ? "" : extension);
}

APIRET real_path(const std::string& path, std::string* result) {
  std::error_code error;
  *result = fs::canonical(path, error);
  return error ? from_errno(error.value()) : NO_ERROR;
}

bool is_trusted_owner(const struct stat& status) {
  return status.st_uid == geteuid() || status.st_uid == kSystemUser;
}

bool is_firm(const struct stat& status) {
  return is_trusted_owner(status) && (status.st_mode & kOthersWrite) == 0;
}

// Every folder from / down to this one belongs to the user or to root, and nobody else may write
// it, so that no other user can put, rename or replace what it holds. A sticky folder, such as
// /tmp, may lie on the way above it: nobody else can move what the user or root keeps in it.
bool nobody_else_changes(const fs::path& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  if (error) return false;
  fs::path at;
  for (const fs::path& name : real) {
    at /= name;
    struct stat status {};
    if (stat(at.c_str(), &status) != 0) return false;
    const bool sticky_above = (status.st_mode & S_ISVTX) != 0 && at != real;
    if (!is_firm(status) && !(sticky_above && is_trusted_owner(status))) return false;
  }
  return true;
}

// Both the folder that holds the name and the one that holds the file it leads to.
bool is_safe(const HostFile& file, const std::string& real) {
  return is_firm(file.status) && nobody_else_changes(fs::path(file.path).parent_path()) &&
         nobody_else_changes(fs::path(real).parent_path());
}

APIRET on_drives(const std::string& name, bool safe_only, std::string* host_path) {
  HostFile file;
  if (const APIRET rc = locate(name.c_str(), &file)) return rc;
  if (!S_ISREG(file.status.st_mode)) return ERROR_ACCESS_DENIED;
  std::string real;
  if (const APIRET rc = real_path(file.path, &real)) return rc;
  if (safe_only && !is_safe(file, real)) return ERROR_FILE_NOT_FOUND;
  *host_path = real;
  return NO_ERROR;
}

// That folder need not have a drive path.
bool in_system_folder(const std::string& name, std::string* host_path) {
  Dl_info library;
  if (dladdr(reinterpret_cast<void*>(&in_system_folder), &library) == 0) return false;
  HostFile folder{fs::path(library.dli_fname).parent_path()};
  if (stat(folder.path.c_str(), &folder.status) != 0) return false;
  const std::optional<std::string> found = find_name(folder, name);
  return found && real_path(folder.path + "/" + *found, host_path) == NO_ERROR;
}

}  // namespace

std::string file_name_of(std::string_view name, std::string_view extension) {
  return host::to_utf8(name) + missing_extension(name, extension);
}

APIRET search_file(const char* name, std::string_view extension, SearchOrder order,
                   std::string* host_path) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  const std::string utf8 = file_name_of(name, extension);
  const bool bare = utf8.find_first_of(kPathCharacters) == std::string::npos;
  if (bare && order != SearchOrder::kCurrentFirst && in_system_folder(utf8, host_path)) {
    return NO_ERROR;
  }
  const bool safe_only = bare && order == SearchOrder::kSystemFirstSafeCurrent;
  const APIRET rc = on_drives(name + missing_extension(name, extension), safe_only, host_path);
  return rc != NO_ERROR && bare && in_system_folder(utf8, host_path) ? NO_ERROR : rc;
}

}  // namespace cp
