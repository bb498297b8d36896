// A file is in use while a process that may write it holds a read lock on it, and is replaced or
// deleted under a write lock, which only a user who may write the file can take. A user who may
// only read a file can thus neither keep others from using it nor make it in use: a claim that
// meets only such a user's read locks goes on without its own.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "descriptor.h"

namespace cp {

// Opens a file with the flags of open(2) and marks it as in use until it is closed. A directory is
// refused, and so is writing to a file without a write bit, whoever the user is. A regular file
// opened to be written only is given a descriptor that reads too, where the user may read it. The
// status has the file's times only when it is opened to be read only.
APIRET open_in_use(const std::string& path, int flags, Descriptor* file, struct stat* status);

// The same, but no answer, and errno set, when the host cannot open the path: another spelling of
// it may still name a file.
std::optional<APIRET> open_in_use_if_there(const std::string& path, int flags, Descriptor* file,
                                           struct stat* status);

// Keeps others from using a file that is neither in use nor read-only.
APIRET claim(const std::string& path, Descriptor* file, struct stat* status);

}  // namespace cp
