// Follows the way from / one name at a time, links included. Every folder on it must belong to the
// user or to root and be writable by nobody else, so that no other user can rename or replace what
// it holds. A sticky folder that others may write, such as /tmp, is let through: nobody else can
// move what it holds, but only what belongs to the user is the user's, so the next folder must.

#include "root_way.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "host/root.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kSystemUser = 0;
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
constexpr mode_t kPrivateFolder = S_IRWXU;
constexpr int kMostLinks = 40;  // as the host allows

// How far a folder on the way can be trusted.
enum class Trust {
  kNone,
  kFirm,    // only the user or root can change it
  kShared,  // sticky, and others may add to it: only the user's own may follow
};

void refuse(const fs::path& path, const char* reason) {
  std::fprintf(stderr, "%s: %s %s, so the system root is not used\n", program_invocation_short_name,
               path.c_str(), reason);
}

Trust trust_of(const fs::path& folder, const struct stat& status, Trust parent) {
  const bool system_owned = status.st_uid == kSystemUser && parent != Trust::kShared;
  if (!system_owned && !is_own(folder, status.st_uid)) return Trust::kNone;
  if ((status.st_mode & kOthersWrite) == 0) return Trust::kFirm;
  if ((status.st_mode & S_ISVTX) != 0) return Trust::kShared;
  refuse(folder, "can be written by other users");
  return Trust::kNone;
}

std::deque<std::string> names_of(const fs::path& path) {
  std::deque<std::string> names;
  for (const fs::path& name : path.relative_path()) names.push_back(name.native());
  return names;
}

// The folders entered so far, from /, each with its trust.
struct Way {
  fs::path real = "/";
  std::vector<Trust> trusts;

  bool start() {
    real = "/";
    trusts.clear();
    struct stat status {};
    return stat("/", &status) == 0 && enter_with(status);
  }

  bool enter_with(const struct stat& status) {
    const Trust trust = trust_of(real, status, trusts.empty() ? Trust::kFirm : trusts.back());
    trusts.push_back(trust);
    return trust != Trust::kNone;
  }

  void leave() {
    if (trusts.size() <= 1) return;
    real = real.parent_path();
    trusts.pop_back();
  }
};

// A name that is missing is made, in a folder that is trusted already.
bool status_of(const fs::path& path, struct stat* status) {
  if (lstat(path.c_str(), status) == 0) return true;
  if (errno != ENOENT || (mkdir(path.c_str(), kPrivateFolder) != 0 && errno != EEXIST)) {
    return false;
  }
  return lstat(path.c_str(), status) == 0;
}

}  // namespace

fs::path trusted_folder(const fs::path& folder) {
  std::error_code error;
  const fs::path absolute = fs::absolute(folder, error);
  if (error) return {};
  std::deque<std::string> names = names_of(absolute);
  Way way;
  if (!way.start()) return {};

  for (int links = 0; !names.empty();) {
    const std::string name = names.front();
    names.pop_front();
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      way.leave();
      continue;
    }
    const fs::path next = way.real / name;
    struct stat status {};
    if (!status_of(next, &status)) return {};

    if (S_ISLNK(status.st_mode)) {
      if (way.trusts.back() != Trust::kFirm) {
        refuse(next, "is a link in a folder that other users can write");
        return {};
      }
      const fs::path target = fs::read_symlink(next, error);
      if (error || ++links > kMostLinks) return {};
      const std::deque<std::string> inner = names_of(target);
      names.insert(names.begin(), inner.begin(), inner.end());
      if (target.is_absolute() && !way.start()) return {};
      continue;
    }
    if (!S_ISDIR(status.st_mode)) return {};
    way.real = next;
    if (!way.enter_with(status)) return {};
  }
  // The root holds the user's personal details, and the state that all its processes trust.
  struct stat status {};
  if (stat(way.real.c_str(), &status) != 0 || !is_own(way.real, status.st_uid)) return {};
  if (way.trusts.back() != Trust::kFirm) {
    refuse(way.real, "can be written by other users");
    return {};
  }
  return way.real;
}

}  // namespace host
