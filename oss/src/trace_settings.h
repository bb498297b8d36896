// What the first process of a cycle settles for the trace and the error log of all.
#pragma once

#include "kvxoss.h"

namespace oss {

// Creates their mutexes, takes their file names from the profile and the components from KVX_TRACE.
OSS_RC oin_init_ras();

// Traces the version stamps of the product's files in the current directory.
void oin_list_module_versions();

}  // namespace oss
