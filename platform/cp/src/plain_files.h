// Files that a process writes again and again in a folder that others may write to, such as its
// logs: only a regular file of the user's own is opened, and its folder is held open.
#pragma once

#include "descriptor.h"

namespace cp {

// Opens the file that a drive path names with the flags of open(2); one that is made is private to
// the user (0600). Never follows a link in the file's place, and a FIFO there does not block. Gives
// ERROR_ACCESS_DENIED for anything but a regular file and ERROR_NOT_OWNER for a file of another
// user, both left as they were (O_TRUNC empties only the user's own file).
//
// The folder of a full drive path is looked up once and then held open, so that a later opening
// costs no path lookup; a file that has gone from it is looked up again.
APIRET open_plain_file(const char* drive_path, int flags, Descriptor* file);

}  // namespace cp
