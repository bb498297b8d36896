// Finds the system root and makes the parts that it lacks.

#include "host/root.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/text.h"
#include "descriptor.h"
#include "directory_names.h"
#include "root_way.h"
#include "thread_control.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFirstConfigSys =
    "PROTSHELL=C:\\OS2\\PMSHELL.EXE\r\n"
    "LIBPATH=.;C:\\OS2\\DLL;C:\\\r\n"
    "SET PATH=C:\\OS2;C:\\\r\n"
    "DEVICE=C:\\OS2\\MOUSE.SYS\r\n";

// Says that the root has been set up once: a CONFIG.SYS that is missing after that was deleted.
constexpr const char* kSetUpMark = ".set-up";
constexpr const char* kSetUpLock = ".set-up.lock";

constexpr mode_t kPrivateFile = S_IRUSR | S_IWUSR;
constexpr mode_t kPartFolder = S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH;

fs::path from_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

fs::path chosen_folder() {
  if (fs::path own = from_environment("KVX_ROOT"); !own.empty()) return own;
  if (fs::path data = from_environment("XDG_DATA_HOME"); !data.empty()) return data / "orvanel";
  if (fs::path home = from_environment("HOME"); !home.empty()) return home / ".local/share/orvanel";
  return {};
}

bool has_config_sys(const fs::path& drive) {
  std::vector<cp::DirectoryEntry> entries;
  cp::list_directory(drive, &entries);
  return std::ranges::any_of(entries, [](auto& e) { return text::upper(e.name) == "CONFIG.SYS"; });
}

// The lock keeps a second process from going on while the first is still writing.
void set_up_boot_drive(const fs::path& folder) {
  std::error_code error;
  if (fs::exists(folder / kSetUpMark, error)) return;
  const PrivateLock lock(folder / kSetUpLock);
  if (fs::exists(folder / kSetUpMark, error)) return;

  const fs::path config_sys = folder / "drives/c/CONFIG.SYS";
  if (!has_config_sys(config_sys.parent_path()) &&
      !(std::ofstream(config_sys, std::ios::binary) << kFirstConfigSys << std::flush)) {
    fs::remove(config_sys, error);
    return;
  }
  close(open_private(folder / kSetUpMark, O_WRONLY));
}

// Nothing is made in a folder that another user could change.
fs::path make_root() {
  const fs::path chosen = chosen_folder();
  if (chosen.empty()) return {};
  fs::path folder = trusted_folder(chosen);
  if (folder.empty()) return {};
  // The mask may let others write, who could then swap a drive or what starts with the desktop.
  for (const char* part : {"drives", "drives/c", "desktop", "startup", "spool"}) {
    mkdir((folder / part).c_str(), kPartFolder);
  }
  std::error_code error;
  if (!fs::is_directory(folder / "drives", error)) return {};
  fs::create_directory_symlink("/", folder / "drives/z", error);
  set_up_boot_drive(folder);
  return folder;
}

}  // namespace

bool is_own(const fs::path& path, u32 owner) {
  if (owner == geteuid()) return true;
  std::fprintf(stderr, "%s: %s belongs to another user, so the system root is not used\n",
               program_invocation_short_name, path.c_str());
  return false;
}

int open_private(const fs::path& path, int flags) {
  const int file =
      open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kPrivateFile);
  if (file < 0) return -1;
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || !is_own(path, status.st_uid)) {
    close(file);
    return -1;
  }
  // Made by a version that left it readable to others.
  if ((status.st_mode & ~S_IFMT) != kPrivateFile) fchmod(file, kPrivateFile);
  return file;
}

PrivateLock::PrivateLock(const fs::path& lock_file)
    : descriptor_(open_private(lock_file, O_RDONLY)) {
  while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) continue;
}

PrivateLock::~PrivateLock() {
  if (descriptor_ >= 0) close(descriptor_);
}

const fs::path& root() {
  const cp::Unstoppable while_it_is_made;
  static const fs::path& folder = *new fs::path(make_root());
  return folder;
}

}  // namespace host
