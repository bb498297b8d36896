// Who holds the marks of use on a file. Anyone who may read a file can lock it for reading, so
// only the locks of processes that may also write it show that it is in use.
#pragma once

#include <sys/stat.h>

namespace cp {

// Whether a process that may write the file holds a lock on it, as far as this process may look
// into others. Their users are taken from their file-system ids; access lists are not consulted.
bool is_locked_by_a_writer(const struct stat& file);

}  // namespace cp
