// Reads the host's process folders: each lists its descriptors, and each descriptor's locks.

#include "file_marks.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace cp {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSystemUser = 0;

struct Credentials {
  uid_t user;
  gid_t group;
  std::vector<gid_t> groups;
};

// The ids are given as real, effective, saved and file-system ones.
template <typename Id>
bool read_file_system_id(std::istringstream& fields, Id* id) {
  // The first three ids are read only to reach the fourth; a line with fewer makes the result
  // false.
  Id real;
  Id effective;
  Id saved;
  return static_cast<bool>(fields >> real >> effective >> saved >> *id);
}

// No answer when the process has ended or either id is missing, and the caller then passes it
// over.
std::optional<Credentials> credentials_of(const fs::path& process) {
  std::ifstream status(process / "status");
  Credentials credentials{};
  bool has_user = false;
  bool has_group = false;
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string name;
    fields >> name;
    if (name == "Uid:") has_user = read_file_system_id(fields, &credentials.user);
    if (name == "Gid:") has_group = read_file_system_id(fields, &credentials.group);
    if (name == "Groups:") {
      for (gid_t group = 0; fields >> group;) credentials.groups.push_back(group);
    }
  }
  if (!has_user || !has_group) return std::nullopt;
  return credentials;
}

bool may_write(const Credentials& who, const struct stat& file) {
  if (who.user == kSystemUser) return true;
  // Only the first class that fits counts, as on the host: the owner of a file with mode 0060 is
  // refused, even when the owner's group could write.
  if (who.user == file.st_uid) return (file.st_mode & S_IWUSR) != 0;
  if (who.group == file.st_gid || std::ranges::find(who.groups, file.st_gid) != who.groups.end()) {
    return (file.st_mode & S_IWGRP) != 0;
  }
  return (file.st_mode & S_IWOTH) != 0;
}

// A process may end while its folder is read.
template <typename Visit>
bool any_entry(const fs::path& folder, Visit visit) {
  // An error ends the walk like the end of the folder, so a folder that may not be read gives
  // false.
  std::error_code error;
  for (fs::directory_iterator at(folder, error), end; !error && at != end; at.increment(error)) {
    if (visit(at->path())) return true;
  }
  return false;
}

bool has_lock(const fs::path& information) {
  std::ifstream lines(information);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("lock:")) return true;
  }
  return false;
}

bool locks(const fs::path& process, const struct stat& file) {
  return any_entry(process / "fd", [&](const fs::path& descriptor) {
    // Following the descriptor's link reaches the open file itself, so device and inode match
    // whatever name it was opened by. The lock lines are read last, only for descriptors of this
    // file.
    struct stat target {};
    return stat(descriptor.c_str(), &target) == 0 && target.st_dev == file.st_dev &&
           target.st_ino == file.st_ino && has_lock(process / "fdinfo" / descriptor.filename());
  });
}

// Other entries, such as self, are passed over.
bool is_process(const fs::path& folder) {
  const std::string name = folder.filename();
  return !name.empty() &&
         std::ranges::all_of(name, [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// Permission is checked before the descriptors are walked, so a mere reader's locks are never
// looked at. The calling process is not left out: a lock that it holds through another descriptor
// counts too.
bool is_locked_by_a_writer(const struct stat& file) {
  return any_entry("/proc", [&](const fs::path& process) {
    if (!is_process(process)) return false;
    const std::optional<Credentials> who = credentials_of(process);
    return who && may_write(*who, file) && locks(process, file);
  });
}

}  // namespace cp
