#include "file_use.h"

#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>

#include "file_marks.h"
#include "file_status.h"
#include "host_errors.h"

namespace cp {
namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;
constexpr int kMostAttempts = 3;
constexpr int kOpenOptions = O_CLOEXEC | O_NOCTTY;
constexpr int kKeptOnReopening = O_APPEND | O_NONBLOCK;

// The marks are locks of the open file description, so that a child that inherits the descriptor
// shares the mark, and closing another descriptor of the same file keeps it. Each use holds a read
// lock and a claim a write lock: taking a write lock needs a descriptor open for writing, so a user
// who may only read a file cannot keep others from using it. Such a user can take a read lock,
// though, so a claim that meets one asks whether it is a writer's.
bool is_busy(int file, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;  // from the start to beyond any end
  // On a file system that has no locks, nothing is ever in use.
  return fcntl(file, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES);
}

// A read lock needs a descriptor open for reading, so a regular file that is to be written is
// opened anew, through the first descriptor, to be read too where the user may.
Descriptor open_for(const std::string& path, int flags, short lock) {
  Descriptor file(open(path.c_str(), flags | kOpenOptions, kNewFileMode));
  struct stat status {};
  if (!file || lock != F_RDLCK || (flags & O_ACCMODE) != O_WRONLY ||
      describe(file.get(), Times::kNotAsked, &status) != 0 || !S_ISREG(status.st_mode)) {
    return file;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(file.get());
  Descriptor both(open(self.c_str(), (flags & kKeptOnReopening) | O_RDWR | kOpenOptions));
  return both ? std::move(both) : std::move(file);
}

// No answer when the path cannot be opened at the first attempt; errno then tells why.
std::optional<APIRET> try_open_locked(const std::string& path, int flags, short lock,
                                      Descriptor* result, struct stat* status) {
  for (int attempt = 1;; ++attempt) {
    Descriptor file = open_for(path, flags, lock);
    if (!file && attempt == 1) return std::nullopt;
    if (!file) return from_errno(errno);
    const bool conflicts = is_busy(file.get(), lock);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (describe(file.get(), writing ? Times::kNotAsked : Times::kAsked, status) != 0) {
      return from_errno(errno);
    }
    // A use is kept out only by a claim, which needs a writer; a claim only by the uses of writers.
    const bool busy = conflicts && (lock == F_RDLCK || is_locked_by_a_writer(*status));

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

APIRET open_locked(const std::string& path, int flags, short lock, Descriptor* result,
                   struct stat* status) {
  const std::optional<APIRET> rc = try_open_locked(path, flags, lock, result, status);
  return rc ? *rc : from_errno(errno);
}

}  // namespace

std::optional<APIRET> open_in_use_if_there(const std::string& path, int flags, Descriptor* file,
                                           struct stat* status) {
  return try_open_locked(path, flags, F_RDLCK, file, status);
}

APIRET open_in_use(const std::string& path, int flags, Descriptor* file, struct stat* status) {
  return open_locked(path, flags, F_RDLCK, file, status);
}

// Opening for writing also fails for a running program that the layer did not start.
APIRET claim(const std::string& path, Descriptor* file, struct stat* status) {
  if (const APIRET rc = open_locked(path, O_WRONLY | O_NONBLOCK, F_WRLCK, file, status)) return rc;
  return S_ISREG(status->st_mode) ? NO_ERROR : ERROR_ACCESS_DENIED;
}

}  // namespace cp
