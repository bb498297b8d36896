// Drive paths: how they are read, what they name on the host, and the current directories.
//
// Names are kept in UTF-8 here, where no part of a character looks like a backslash or a letter.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cp/errors.h"

namespace cp {

constexpr u32 kBootDrive = 3;
constexpr u32 kLastDrive = 26;

// A path from the root of a drive, without . and ..
struct FullPath {
  u32 drive = kBootDrive;
  std::vector<std::string> names;

  std::string to_utf8() const;
};

// Reads a drive path in the code page, which may be relative to the current directories.
APIRET parse_path(std::string_view drive_path, FullPath* path);

// Reads what FullPath::to_utf8 wrote.
std::optional<FullPath> parse_full_path(std::string_view utf8);

struct HostFile {
  std::string path;
  struct stat status;
};

// The host path of the names as they are spelt, which may name nothing; empty without a root.
std::string host_path_as_spelt(const FullPath& path);

// ERROR_FILE_NOT_FOUND means that only the last name is missing; file->path is then the one to
// create.
APIRET locate(const FullPath& path, HostFile* file);
APIRET locate(const char* drive_path, HostFile* file);
// Anything but a directory is ERROR_PATH_NOT_FOUND.
APIRET locate_directory(const FullPath& path, HostFile* directory);

// On the deepest drive that holds it.
std::optional<FullPath> full_path_of(const std::filesystem::path& host_path);

// Drive 0 is the current one.
FullPath current_directory(u32 drive);

// What a child needs to start in this process's current directories. A detached one starts in the
// boot drive's root instead, so that it holds no folder of its parent's, such as one on a medium
// that is to be taken out; the other drives' directories are only names, and are passed on.
struct Inheritance {
  std::string environment_entry;
  std::string host_directory;
};
Inheritance inheritance(bool detached);

}  // namespace cp
