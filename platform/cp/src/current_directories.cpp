// The current drive and each drive's current directory. The host's own current directory only says
// where they start.

#include <array>
#include <cstdlib>
#include <sstream>

#include "base/text.h"
#include "cp/files.h"
#include "drives.h"
#include "host/guarded.h"
#include "host/root.h"

namespace cp {
namespace {

// Full paths, one a line; the last one is on the current drive.
constexpr const char* kInheritedVariable = "KVX_DIRECTORIES";

// What precedes the directory in a full path such as C:\DIR.
constexpr std::size_t kRootLength = 3;

// A program can be started even though the current directory has gone, as with a changed diskette.
std::string starting_folder(const FullPath& current) {
  HostFile directory;
  return locate_directory(current, &directory) == NO_ERROR ? directory.path : host::root().native();
}

// They count only while the host's directory still agrees: a shell in between may have changed it.
std::vector<FullPath> inherited_directories() {
  const char* value = std::getenv(kInheritedVariable);
  std::vector<FullPath> paths;
  std::istringstream lines(value != nullptr ? value : "");
  for (std::string line; std::getline(lines, line);) {
    if (const auto path = parse_full_path(line)) paths.push_back(*path);
  }
  std::error_code error;
  if (paths.empty() || !std::filesystem::equivalent(starting_folder(paths.back()), ".", error)) {
    return {};
  }
  return paths;
}

struct Directories {
  Directories() {
    std::vector<FullPath> paths = inherited_directories();
    if (paths.empty()) paths = {full_path_of(".").value_or(FullPath())};
    for (const FullPath& path : paths) names[path.drive] = path.names;
    current_drive = paths.back().drive;
  }

  FullPath of(u32 drive) const { return {drive, names[drive]}; }

  u32 current_drive;
  std::array<std::vector<std::string>, kLastDrive + 1> names;
};

bool is_drive(u32 drive) {
  HostFile folder;
  return drive != 0 && locate_directory({drive}, &folder) == NO_ERROR;
}

}  // namespace

FullPath current_directory(u32 drive) {
  const host::Guarded<Directories> directories;
  return directories->of(drive != 0 ? drive : directories->current_drive);
}

Inheritance inheritance(bool detached) {
  Directories directories = *host::Guarded<Directories>();
  if (detached) {
    directories.current_drive = kBootDrive;
    directories.names[kBootDrive].clear();
  }
  std::string entry = std::string(kInheritedVariable) + "=";
  for (u32 drive = 1; drive <= kLastDrive; ++drive) {
    if (drive == directories.current_drive || directories.names[drive].empty()) continue;
    entry += directories.of(drive).to_utf8() + "\n";
  }
  const FullPath current = directories.of(directories.current_drive);
  return {entry + current.to_utf8(), starting_folder(current)};
}

}  // namespace cp

u32 DosQueryCurrentDisk() { return cp::current_directory(0).drive; }

APIRET DosSetDefaultDisk(u32 drive) {
  if (!cp::is_drive(drive)) return ERROR_INVALID_DRIVE;
  host::Guarded<cp::Directories>()->current_drive = drive;
  return NO_ERROR;
}

APIRET DosQueryCurrentDir(u32 drive, char* buffer, u32 size) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  if (drive != 0 && !cp::is_drive(drive)) return ERROR_INVALID_DRIVE;
  const std::optional<std::string> path = host::from_utf8(cp::current_directory(drive).to_utf8());
  if (!path) return ERROR_INVALID_NAME;
  const std::string directory = path->substr(cp::kRootLength);
  if (directory.size() >= size) return ERROR_BUFFER_OVERFLOW;
  text::copy({buffer, size}, directory);
  return NO_ERROR;
}

APIRET DosQueryPathInfo(const char* path, u32 level, char* buffer, u32 size) {
  if (path == nullptr || buffer == nullptr || level != FIL_QUERYFULLNAME) {
    return ERROR_INVALID_PARAMETER;
  }
  cp::FullPath full;
  if (const APIRET rc = cp::parse_path(path, &full)) return rc;
  std::optional<std::string> name;
  cp::HostFile file;
  if (const APIRET rc = cp::locate(full, &file); rc == NO_ERROR || rc == ERROR_FILE_NOT_FOUND) {
    name = host::to_drive_path(file.path);
  }
  if (!name) name = host::from_utf8(full.to_utf8());
  if (!name) return ERROR_INVALID_NAME;
  if (name->size() >= size) return ERROR_BUFFER_OVERFLOW;
  text::copy({buffer, size}, *name);
  return NO_ERROR;
}

APIRET DosSetCurrentDir(const char* path) {
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  cp::FullPath full;
  if (const APIRET rc = cp::parse_path(path, &full)) return rc;
  cp::HostFile directory;
  if (const APIRET rc = cp::locate_directory(full, &directory)) return rc;
  host::Guarded<cp::Directories>()->names[full.drive] = full.names;
  return NO_ERROR;
}
