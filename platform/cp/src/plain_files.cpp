#include "plain_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

#include "cp/files.h"
#include "drives.h"
#include "file_status.h"
#include "host_errors.h"

namespace cp {
namespace {

constexpr mode_t kPrivateMode = S_IRUSR | S_IWUSR;

// O_NONBLOCK does nothing to a regular file; it only keeps a FIFO from waiting for its other end.
constexpr int kPlainFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// A process writes few such files: the trace and the error log, mostly in one folder.
constexpr std::size_t kMostHeld = 4;

struct HeldFolder {
  std::string drive_path;  // of the file
  Descriptor folder;
  std::string name;  // the file's host name in the folder
};

// Only a name that does not depend on the current directories may be held.
bool is_full(std::string_view drive_path) {
  return drive_path.size() >= 3 && drive_path[1] == ':' &&
         (drive_path[2] == '\\' || drive_path[2] == '/');
}

// What another user put in the file's place, which may be no file that the user could open,
// answers as the file of another user does.
APIRET refused(int folder, const char* name, int error) {
  struct stat status {};
  const bool theirs =
      fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_uid != geteuid();
  return theirs ? ERROR_NOT_OWNER : from_errno(error);
}

APIRET checked(int folder, const char* name, Descriptor opened, int flags, Descriptor* file) {
  if (!opened) return refused(folder, name, errno);
  struct stat status {};
  if (describe(opened.get(), Times::kNotAsked, &status) != 0) return from_errno(errno);
  if (status.st_uid != geteuid()) return ERROR_NOT_OWNER;
  if (!S_ISREG(status.st_mode)) return ERROR_ACCESS_DENIED;
  if ((flags & O_TRUNC) != 0 && status.st_size != 0 && ftruncate(opened.get(), 0) != 0) {
    return from_errno(errno);
  }
  *file = std::move(opened);
  return NO_ERROR;
}

class HeldFolders {
 public:
  // ERROR_FILE_NOT_FOUND also when the file's folder is not held.
  APIRET open_known(std::string_view drive_path, int flags, Descriptor* file) {
    const std::lock_guard lock(mutex_);
    for (const HeldFolder& held : held_) {
      if (!held.folder || held.drive_path != drive_path) continue;
      // A missing file is looked up again, since another spelling of its name may be there.
      Descriptor opened(openat(held.folder.get(), held.name.c_str(),
                               (flags & ~(O_CREAT | O_TRUNC)) | kPlainFlags));
      if (!opened && errno == ENOENT) return ERROR_FILE_NOT_FOUND;
      return checked(held.folder.get(), held.name.c_str(), std::move(opened), flags, file);
    }
    return ERROR_FILE_NOT_FOUND;
  }

  void hold(std::string_view drive_path, Descriptor folder, std::string name) {
    const std::lock_guard lock(mutex_);
    for (HeldFolder& held : held_) {
      if (held.drive_path == drive_path) held.folder = Descriptor();
    }
    held_[next_++ % held_.size()] = {std::string(drive_path), std::move(folder), std::move(name)};
  }

 private:
  std::mutex mutex_;
  std::array<HeldFolder, kMostHeld> held_;
  std::size_t next_ = 0;
};

HeldFolders& held_folders() {
  static HeldFolders& folders = *new HeldFolders;  // used by exit lists too
  return folders;
}

}  // namespace

APIRET open_plain_file(const char* drive_path, int flags, Descriptor* file) {
  if (drive_path == nullptr) return ERROR_INVALID_PARAMETER;
  const bool full = is_full(drive_path);
  if (full) {
    const APIRET known = held_folders().open_known(drive_path, flags, file);
    if (known != ERROR_FILE_NOT_FOUND) return known;
  }

  HostFile found;
  const APIRET located = locate(drive_path, &found);
  const bool creating = located == ERROR_FILE_NOT_FOUND && (flags & O_CREAT) != 0;
  if (located != NO_ERROR && !creating) return located;

  const std::size_t separator = found.path.rfind('/');
  // Held only to open files in it, for which the right to search the folder is enough.
  Descriptor folder(
      open(found.path.substr(0, separator).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return from_errno(errno);
  std::string name = found.path.substr(separator + 1);
  // The file is emptied only once it is known to be the user's own.
  const APIRET rc = checked(folder.get(), name.c_str(),
                            Descriptor(openat(folder.get(), name.c_str(),
                                              (flags & ~O_TRUNC) | kPlainFlags, kPrivateMode)),
                            flags, file);
  if (full) held_folders().hold(drive_path, std::move(folder), std::move(name));
  return rc;
}

APIRET append_to_plain_file(const char* path, std::string_view bytes) {
  Descriptor file;
  if (const APIRET rc = open_plain_file(path, O_WRONLY | O_CREAT | O_APPEND, &file)) return rc;
  if (const APIRET rc = write_all(file.get(), bytes)) return rc;
  return close(file.release()) == 0 ? NO_ERROR : from_errno(errno);
}

}  // namespace cp
