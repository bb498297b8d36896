#include "file_use.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "host_errors.h"

namespace cp {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;
constexpr int kMostAttempts = 3;

APIRET open_locked(const std::string& path, int flags, int lock, Descriptor* result,
                   struct stat* status) {
  for (int attempt = 1;; ++attempt) {
    Descriptor file(open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, kNewFileMode));
    if (!file) return from_errno(errno);
    // On a file system that has no locks, nothing is ever in use.
    const bool busy = flock(file.get(), lock | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (fstat(file.get(), status) != 0) return from_errno(errno);

    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (S_ISDIR(status->st_mode)) return ERROR_ACCESS_DENIED;
    if (writing && (status->st_mode & kWriteBits) == 0) return ERROR_ACCESS_DENIED;
    if (busy) return ERROR_SHARING_VIOLATION;

    // Without links it was replaced between the opening and the lock.
    if (status->st_nlink != 0 || attempt == kMostAttempts) {
      *result = std::move(file);
      return NO_ERROR;
    }
  }
}

}  // namespace

APIRET open_in_use(const std::string& path, int flags, Descriptor* file, struct stat* status) {
  return open_locked(path, flags, LOCK_SH, file, status);
}

// Opening for writing also fails for a running program that the layer did not start.
APIRET claim(const std::string& path, Descriptor* file, struct stat* status) {
  if (const APIRET rc = open_locked(path, O_WRONLY | O_NONBLOCK, LOCK_EX, file, status)) return rc;
  return S_ISREG(status->st_mode) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

}  // namespace cp
