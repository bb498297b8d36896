// A library for the tests to load.

#include "cp/files.h"

extern "C" u32 current_disk() { return DosQueryCurrentDisk(); }
