// What the host tells of an open file.
//
// A file whose times were asked for since its last change has its next change stamped with a finer
// time, which the host must write to the file's record; a change that nobody could have seen
// stamped otherwise may keep the old stamp. So the times are asked for only by a caller that needs
// them, and a write that follows a look at a file's length or kind costs no more than one alone.
#pragma once

#include <sys/stat.h>

namespace cp {

enum class Times { kAsked, kNotAsked };

// As fstat, but without the times unless they are asked for: they are then 0.
int describe(int file, Times times, struct stat* status);

}  // namespace cp
