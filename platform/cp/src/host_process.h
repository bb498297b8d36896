// What the host knows of processes and threads.
#pragma once

#include <vector>

#include "cp/processes.h"
#include "descriptor.h"

namespace cp {

PID process_id(ProcessKey process);

// A descriptor that is readable once the process has ended; none when that is long past.
Descriptor end_notice(ProcessKey process);

// A process that has ended but is not yet waited for does not run.
bool process_runs(ProcessKey process);

// The host's ids of this process's threads.
std::vector<u32> host_threads();

// Whether a thread of this process is on a processor or about to be.
bool thread_is_active(u32 host_id);

}  // namespace cp
