/*
 * Translates errno values to control program results and back by scanning one shared table of
 * pairs from the top, with a general failure for whatever has no pair.
 */
#include "host_errors.h"

#include <cerrno>

namespace cp {
namespace {

// Neither column is unique. EINVAL becomes ERROR_INVALID_PARAMETER, and its second row serves only
// to_errno, which turns ERROR_INVALID_NAME back into EINVAL.
struct Equivalent {
  int number;
  APIRET result;
};

// In either direction the first match counts.
constexpr Equivalent kEquivalents[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},      {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {ELOOP, ERROR_PATH_NOT_FOUND},       {ENODEV, ERROR_INVALID_DRIVE},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES}, {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},       {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},        {EISDIR, ERROR_ACCESS_DENIED},
    {EEXIST, ERROR_ACCESS_DENIED},       {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},   {EBUSY, ERROR_SHARING_VIOLATION},
    {ETXTBSY, ERROR_SHARING_VIOLATION},  {EINVAL, ERROR_INVALID_PARAMETER},
    {EINVAL, ERROR_INVALID_NAME},        {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},           {EFBIG, ERROR_DISK_FULL},
    {ENOEXEC, ERROR_BAD_EXE_FORMAT},     {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
};

}  // namespace

APIRET from_errno(int number) {
  for (const Equivalent& pair : kEquivalents) {
    if (pair.number == number) return pair.result;
  }
  return ERROR_GEN_FAILURE;
}

int to_errno(APIRET result) {
  for (const Equivalent& pair : kEquivalents) {
    // A round trip may change the number: EPERM becomes ERROR_ACCESS_DENIED, which comes back as
    // EACCES.
    if (pair.result == result) return pair.number;
  }
  return EIO;
}

}  // namespace cp
