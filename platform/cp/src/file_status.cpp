/*
 * Describes an open descriptor through fstat when the times are wanted, and otherwise through
 * statx with the time bits left out of the request, copying the answer field by field.
 */
#include "file_status.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

namespace cp {
namespace {

constexpr unsigned kTimes = STATX_ATIME | STATX_MTIME | STATX_CTIME;

}  // namespace

int describe(int file, Times times, struct stat* status) {
  if (times == Times::kAsked) return fstat(file, status);
  struct statx found {};
  // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
  if (statx(file, "", AT_EMPTY_PATH, STATX_BASIC_STATS & ~kTimes, &found) != 0) return -1;
  *status = {};
  status->st_dev = makedev(found.stx_dev_major, found.stx_dev_minor);
  status->st_ino = found.stx_ino;
  status->st_mode = found.stx_mode;
  status->st_nlink = found.stx_nlink;
  status->st_uid = found.stx_uid;
  status->st_gid = found.stx_gid;
  status->st_rdev = makedev(found.stx_rdev_major, found.stx_rdev_minor);
  status->st_size = static_cast<off_t>(found.stx_size);
  status->st_blksize = found.stx_blksize;
  status->st_blocks = static_cast<blkcnt_t>(found.stx_blocks);
  return 0;
}

}  // namespace cp
