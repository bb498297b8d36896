// Reads drive paths and maps them to the host's, and back.

#include <algorithm>
#include <span>
#include <utility>

#include "base/text.h"
#include "code_page.h"
#include "cp/files.h"
#include "directory_names.h"
#include "drives.h"
#include "host/root.h"

namespace cp {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparators = "\\/";
// A host name may hold these, but none is created that does.
constexpr std::string_view kReservedCharacters = "*?:";

bool is_legible(std::string_view utf8) {
  return std::ranges::none_of(utf8, [](u8 byte) { return byte < ' '; }) &&
         !text::contains(utf8, kReplacementCharacter);
}

bool has_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':'; }

// 0 when it is no letter.
u32 drive_number(char letter) {
  const char upper = text::upper(letter);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' + 1 : 0;
}

std::string drive_folder(u32 drive) {
  return host::root().native() + "/drives/" + static_cast<char>('a' + drive - 1);
}

void follow(std::string_view steps, std::vector<std::string>* names) {
  while (!steps.empty()) {
    const std::string_view name = steps.substr(0, steps.find_first_of(kSeparators));
    steps.remove_prefix(std::min(name.size() + 1, steps.size()));
    if (name == "..") {
      if (!names->empty()) names->pop_back();
    } else if (!name.empty() && name != ".") {
      names->emplace_back(name);
    }
  }
}

bool exists(HostFile* file) { return stat(file->path.c_str(), &file->status) == 0; }

APIRET as_directory(APIRET located, const HostFile& file) {
  if (located == NO_ERROR) return S_ISDIR(file.status.st_mode) ? NO_ERROR : ERROR_PATH_NOT_FOUND;
  return located == ERROR_FILE_NOT_FOUND || located == ERROR_INVALID_NAME ? ERROR_PATH_NOT_FOUND
                                                                          : located;
}

// Most paths are spelt as they were created, so directories are searched only as far back as
// needed.
APIRET locate_names(u32 drive, std::span<const std::string> names, HostFile* file) {
  file->path = drive_folder(drive);
  for (const std::string& name : names) file->path.append("/").append(name);
  if (exists(file)) return NO_ERROR;
  if (names.empty()) return ERROR_INVALID_DRIVE;

  HostFile parent;
  const APIRET located = locate_names(drive, names.first(names.size() - 1), &parent);
  if (const APIRET rc = as_directory(located, parent)) return rc;

  const std::string& wanted = names.back();
  const std::string tried = std::exchange(file->path, parent.path + "/" + wanted);
  if (file->path != tried && exists(file)) return NO_ERROR;
  if (const std::optional<std::string> found = find_name(parent, wanted)) {
    file->path = parent.path + "/" + *found;
    if (exists(file)) return NO_ERROR;
  }
  return wanted.find_first_of(kReservedCharacters) == std::string::npos ? ERROR_FILE_NOT_FOUND
                                                                        : ERROR_INVALID_NAME;
}

// The names that lead from a folder to a path; no answer when the path lies outside it.
std::optional<std::vector<std::string>> names_below(const fs::path& folder, const fs::path& path) {
  const auto [in_folder, in_path] = std::ranges::mismatch(folder, path);
  if (in_folder != folder.end()) return std::nullopt;
  std::vector<std::string> names(in_path, path.end());
  std::erase(names, "");
  return names;
}

bool fits_drive_path(const std::string& name) {
  return is_legible(name) && !text::contains(name, "\\") && host::from_utf8(name);
}

}  // namespace

std::string FullPath::to_utf8() const {
  std::string result = {static_cast<char>('A' + drive - 1), ':'};
  for (const std::string& name : names) result.append("\\").append(name);
  return names.empty() ? result + "\\" : result;
}

APIRET parse_path(std::string_view drive_path, FullPath* path) {
  if (drive_path.empty()) return ERROR_PATH_NOT_FOUND;
  if (drive_path.size() >= CCHMAXPATH) return ERROR_FILENAME_EXCED_RANGE;
  const std::string utf8 = host::to_utf8(drive_path);
  if (!is_legible(utf8)) return ERROR_INVALID_NAME;

  std::string_view steps = utf8;
  u32 drive = 0;
  if (has_drive(steps)) {
    drive = drive_number(steps[0]);
    if (drive == 0) return ERROR_INVALID_DRIVE;
    steps.remove_prefix(2);
  }
  *path = current_directory(drive);
  if (steps.find_first_of(kSeparators) == 0) path->names.clear();
  follow(steps, &path->names);
  return NO_ERROR;
}

std::optional<FullPath> parse_full_path(std::string_view utf8) {
  if (!has_drive(utf8) || drive_number(utf8[0]) == 0) return std::nullopt;
  FullPath path{drive_number(utf8[0])};
  follow(utf8.substr(2), &path.names);
  return path;
}

std::string host_path_as_spelt(const FullPath& path) {
  if (host::root().empty() || path.drive > kLastDrive) return "";
  std::string host_path = drive_folder(path.drive);
  for (const std::string& name : path.names) host_path.append("/").append(name);
  return host_path;
}

APIRET locate(const FullPath& path, HostFile* file) {
  if (host::root().empty() || path.drive > kLastDrive) return ERROR_INVALID_DRIVE;
  return locate_names(path.drive, path.names, file);
}

APIRET locate(const char* drive_path, HostFile* file) {
  if (drive_path == nullptr) return ERROR_INVALID_PARAMETER;
  FullPath path;
  if (const APIRET rc = parse_path(drive_path, &path)) return rc;
  return locate(path, file);
}

APIRET locate_directory(const FullPath& path, HostFile* directory) {
  return as_directory(locate(path, directory), *directory);
}

std::optional<FullPath> full_path_of(const fs::path& host_path) {
  std::error_code error;
  const fs::path real = fs::weakly_canonical(fs::absolute(host_path, error), error);
  if (error) return std::nullopt;

  std::optional<FullPath> best;
  for (u32 drive = 1; drive <= kLastDrive; ++drive) {
    const fs::path folder = fs::canonical(drive_folder(drive), error);
    if (error) continue;
    const auto names = names_below(folder, real);
    if (names && (!best || names->size() < best->names.size())) best = {drive, *names};
  }
  if (best && !std::ranges::all_of(best->names, fits_drive_path)) return std::nullopt;
  return best;
}

}  // namespace cp

namespace host {

APIRET to_host_path(std::string_view drive_path, std::filesystem::path* host_path) {
  cp::FullPath path;
  if (const APIRET rc = cp::parse_path(drive_path, &path)) return rc;
  cp::HostFile file;
  const APIRET rc = cp::locate(path, &file);
  *host_path = file.path;
  return rc;
}

std::optional<std::string> to_drive_path(const std::filesystem::path& host_path) {
  const std::optional<cp::FullPath> path = cp::full_path_of(host_path);
  return path ? from_utf8(path->to_utf8()) : std::nullopt;
}

}  // namespace host
