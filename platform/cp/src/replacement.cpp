#include "host/replacement.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "base/text.h"
#include "file_use.h"
#include "host_errors.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kDataMode = 0666;
constexpr mode_t kProgramMode = 0777;
constexpr mode_t kReadBits = 0444;

APIRET checked(int result) { return result >= 0 ? NO_ERROR : cp::from_errno(errno); }

// Whoever may read a program may run it.
mode_t successor_mode(mode_t old_mode, bool runnable) {
  return (old_mode & kDataMode) | (runnable ? (old_mode & kReadBits) >> 2 : 0);
}

// Calls `make` with hidden names beside the target until one is free; *name is the one it made.
template <typename Make>
APIRET make_beside(const fs::path& target, fs::path* name, Make make) {
  static std::atomic<unsigned> count = 0;
  while (true) {
    const fs::path path = target.parent_path() / text::format(".new-%d-%u", getpid(), ++count);
    if (make(path) >= 0) {
      *name = path;
      return NO_ERROR;
    }
    if (errno != EEXIST) return cp::from_errno(errno);
  }
}

// Newer hosts let the one who opened a file name it by its descriptor alone, which spares the walk
// through /proc; older ones refuse that with ENOENT.
int give_name(int descriptor, const fs::path& name) {
  static std::atomic<bool> by_descriptor = true;
  if (by_descriptor) {
    const int linked = linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (linked == 0 || errno != ENOENT) return linked;
    by_descriptor = false;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

}  // namespace

Replacement::Replacement(fs::path target) : target_(std::move(target)) {
  if (!target_.has_parent_path()) target_ = "." / target_;
}

Replacement::~Replacement() {
  if (descriptor_ >= 0) close(descriptor_);
  if (old_file_ >= 0) close(old_file_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

APIRET Replacement::open(bool runnable) {
  cp::Descriptor old_file;
  struct stat old_status;
  const APIRET claimed = cp::claim(target_, &old_file, &old_status);
  if (claimed == ERROR_FILE_NOT_FOUND) return create(runnable);
  if (claimed != NO_ERROR) return claimed;

  old_file_ = old_file.release();
  if (const APIRET rc = create(runnable)) return rc;
  // Some file systems have no permissions to set.
  fchmod(descriptor_, successor_mode(old_status.st_mode, runnable));
  return NO_ERROR;
}

APIRET Replacement::open_new(bool runnable) { return create(runnable); }

// Where the file system allows it the file has no name yet, so not even a kill leaves it behind.
APIRET Replacement::create(bool runnable) {
  const mode_t mode = runnable ? kProgramMode : kDataMode;
  descriptor_ = ::open(target_.parent_path().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (descriptor_ >= 0) return NO_ERROR;
  const APIRET rc = make_beside(target_, &temporary_, [&](const fs::path& name) {
    return descriptor_ = ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
  });
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : rc;
}

APIRET Replacement::write(std::string_view bytes) const {
  return cp::write_all(descriptor_, bytes);
}

APIRET Replacement::set_time(timespec changed) const {
  const timespec accessed_and_changed[] = {{.tv_nsec = UTIME_OMIT}, changed};
  return checked(futimens(descriptor_, accessed_and_changed));
}

APIRET Replacement::commit() {
  cp::Descriptor file(std::exchange(descriptor_, -1));
  const cp::Descriptor old_file(std::exchange(old_file_, -1));
  if (old_file && fsync(file.get()) != 0) return cp::from_errno(errno);

  if (temporary_.empty()) {
    const auto link = [&](const fs::path& name) { return give_name(file.get(), name); };
    if (!old_file && link(target_) == 0) return checked(close(file.release()));
    if (const APIRET rc = make_beside(target_, &temporary_, link)) return rc;
  }
  if (const APIRET rc = checked(close(file.release()))) return rc;
  if (const APIRET rc = checked(std::rename(temporary_.c_str(), target_.c_str()))) return rc;
  temporary_.clear();
  return NO_ERROR;
}

}  // namespace host
