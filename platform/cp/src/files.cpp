// Making, deleting, copying and asking about files and directories.

#include "cp/files.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>

#include "base/text.h"
#include "drives.h"
#include "file_use.h"
#include "host/replacement.h"
#include "host/root.h"
#include "host_errors.h"

namespace {

constexpr mode_t kNewDirectoryMode = 0777;
constexpr u16 kSectorSize = 512;

// The bytes do not pass through this process.
APIRET copy_bytes(int source, int target, i64 size) {
  while (size > 0) {
    ssize_t copied = copy_file_range(source, nullptr, target, nullptr, size, 0);
    // Without explicit offsets both calls move the descriptors' own positions, so sendfile goes on
    // where copy_file_range stopped. It is tried after a result of 0 too, and only its own 0 is
    // taken as the end of the source.
    if (copied <= 0) copied = sendfile(target, source, nullptr, size);
    // After an interruption the size is unchanged and the loop tries again.
    if (copied < 0 && errno != EINTR) return cp::from_errno(errno);
    if (copied == 0) return ERROR_GEN_FAILURE;  // the source has shrunk
    if (copied > 0) size -= copied;
  }
  return NO_ERROR;
}

}  // namespace

APIRET DosCreateDir(const char* path) {
  cp::HostFile directory;
  const APIRET located = cp::locate(path, &directory);
  // The name is taken, by a file or by a directory; only a missing last name lets the call go on.
  if (located == NO_ERROR) return ERROR_ACCESS_DENIED;
  if (located != ERROR_FILE_NOT_FOUND) return located;
  return mkdir(directory.path.c_str(), kNewDirectoryMode) == 0 ? NO_ERROR : cp::from_errno(errno);
}

APIRET DosDelete(const char* path) {
  cp::HostFile file;
  if (const APIRET rc = cp::locate(path, &file)) return rc;
  cp::Descriptor claimed;
  // The descriptor stays open until the return, so a write lock that was obtained still holds
  // during the unlink.
  if (const APIRET rc = cp::claim(file.path, &claimed, &file.status)) return rc;
  return unlink(file.path.c_str()) == 0 ? NO_ERROR : cp::from_errno(errno);
}

APIRET DosQueryPathInfo(const char* path, FILESTATUS3* status) {
  if (status == nullptr) return ERROR_INVALID_PARAMETER;
  cp::HostFile file;
  if (const APIRET rc = cp::locate(path, &file)) return rc;
  const bool directory = S_ISDIR(file.status.st_mode);
  // A length that does not fit the field is given as the largest value: 5 GiB becomes 4294967295.
  status->cbFile = directory ? 0 : static_cast<u32>(std::min<i64>(file.status.st_size, UINT32_MAX));
  status->attrFile = directory ? FILE_DIRECTORY : 0;
  return NO_ERROR;
}

APIRET DosQueryFSInfo(u32 drive, FSALLOCATE* space) {
  if (space == nullptr) return ERROR_INVALID_PARAMETER;
  cp::HostFile folder;
  // A path without names is the drive's root, and whatever prevents reaching it is reported as an
  // invalid drive.
  if (cp::locate_directory({drive != 0 ? drive : DosQueryCurrentDisk()}, &folder) != NO_ERROR) {
    return ERROR_INVALID_DRIVE;
  }
  struct statvfs volume;
  if (statvfs(folder.path.c_str(), &volume) != 0) return cp::from_errno(errno);

  // The unit grows until the count fits its field.
  const u64 free_sectors = volume.f_bavail * volume.f_frsize / kSectorSize;
  // With fragments of 4096 bytes the unit starts at 8 sectors. For 40 TiB free, 8 and 16 still
  // give counts above 4294967295, and 32 gives 2684354560. The lower bound of 1 keeps fragments
  // smaller than a sector from causing a division by zero.
  u64 unit = std::max<u64>(volume.f_frsize / kSectorSize, 1);
  while (free_sectors / unit > UINT32_MAX) unit *= 2;
  *space = {static_cast<u32>(unit), static_cast<u32>(free_sectors / unit), kSectorSize};
  return NO_ERROR;
}

APIRET DosCopy(const char* source, const char* target, u32 options) {
  cp::HostFile from;
  if (const APIRET rc = cp::locate(source, &from)) return rc;
  if (!S_ISREG(from.status.st_mode)) return ERROR_ACCESS_DENIED;

  cp::HostFile to;
  const APIRET located = cp::locate(target, &to);
  if (located != NO_ERROR && located != ERROR_FILE_NOT_FOUND) return located;
  if (located == NO_ERROR && (options & DCPY_EXISTING) == 0) return ERROR_ACCESS_DENIED;

  // With the source in use, a copy onto itself is refused.
  cp::Descriptor input;
  // This also refreshes the status from the opened descriptor, so the size and time used below
  // belong to the file that is really copied.
  if (const APIRET rc = cp::open_in_use(from.path, O_RDONLY, &input, &from.status)) return rc;
  host::Replacement output(to.path);
  const bool runnable = (from.status.st_mode & S_IXUSR) != 0;
  if (const APIRET rc = located == NO_ERROR ? output.open(runnable) : output.open_new(runnable)) {
    return rc;
  }
  if (const APIRET rc = copy_bytes(input.get(), output.descriptor(), from.status.st_size))
    return rc;
  // Set after the last byte, since writing would stamp a newer time.
  if (const APIRET rc = output.set_time(from.status.st_mtim)) return rc;
  return output.commit();
}
