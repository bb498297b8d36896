#include "cycle.h"

#include <array>

#include "handles.h"
#include "heap.h"
#include "library_data.h"
#include "lists.h"
#include "pools.h"
#include "process_table.h"
#include "server_link.h"
#include "trace.h"
#include "trace_settings.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

std::array<HMTX, 6> cycle_mutexes() {
  const SharedData& data = shared();
  return {data.hmtxTraceFile, data.hmtxErrorFile, data.hmtxQueueName,
          data.hmtxMemCalls,  data.hmtxNamed,     data.hmtxOSSIPC};
}

bool cycle_runs() {
  unwind_killed_processes();
  return census().u32_oss_processes != 0;
}

OSS_RC oin_init_mem() {
  if (const OSS_RC rc = kModule.check(create_pool(&process.heap, nullptr, OSS_HEAPSIZE))) return rc;
  shared().pbuf_heapbase = process.heap;
  shared().named_variables.clear();  // their records went with the last heap
  return OSS_RC_OK;
}

OSS_RC begin_cycle() {
  SharedData& data = shared();
  if (oin_init_ras() != OSS_RC_OK) return OSS_RC_INTERNAL_ERROR;
  if (data.trace_mask != 0) oin_list_module_versions();
  if (const OSS_RC rc = oin_start_server()) return rc;
  if (const OSS_RC rc = oin_init_mem()) return rc;
  if (const OSS_RC rc = oin_init_lists()) return rc;
  for (auto* mutex : {&data.hmtxQueueName, &data.hmtxOSSIPC, &data.hmtxMemCalls, &data.hmtxNamed}) {
    if (const OSS_RC rc = kModule.map(create_mutex(*mutex))) return rc;
  }
  return OSS_RC_OK;
}

OSS_RC oin_attach_heaps() {
  const CallResult lists = join_pool(&process.p_OSS_lists_base, OSS_NAME_LISTS, OSS_LISTS_SIZE);
  if (lists.failed()) return kModule.check(lists);
  return kModule.check(join_pool_at(&process.heap, shared().pbuf_heapbase, OSS_HEAPSIZE));
}

// The server does not hold these, so each process must, or they would go with their creator.
OSS_RC oin_open_OSS_locks() {
  for (const HMTX mutex : cycle_mutexes()) {
    if (const OSS_RC rc = kModule.check(open_mutex(mutex))) return rc;
  }
  return OSS_RC_OK;
}

OSS_RC oin_secondary_process_init() {
  kModule.note("OSS is being initialised for a new process.");
  if (const OSS_RC rc = oin_greet_server()) return kModule.report(rc);
  if (const OSS_RC rc = oin_attach_heaps()) return kModule.report(rc);
  return kModule.report(oin_open_OSS_locks());
}

}  // namespace

OSS_RC oin_init() {
  if (cycle_runs()) {
    const OSS_RC rc = oin_secondary_process_init();
    // The cycle's last process may have been killed just now, taking the heap with it.
    if (rc == OSS_RC_OK || cycle_runs()) return kModule.report(rc);
  }
  // Of a cycle whose processes were all killed, if there was one. Its server must be gone first:
  // it holds the names that the next one takes.
  if (oin_term() == OSS_RC_TIMEOUT) return kModule.report(OSS_RC_TIMEOUT);
  return kModule.report(begin_cycle());
}

OSS_RC oin_term() {
  const bool last = !cycle_runs();
  FirstFailure failure;
  if (last) {
    if (!stop_server()) failure.add(OSS_RC_TIMEOUT);
    kModule.note("OSS is being globally terminated.");
    shared().u32_server_started = 1;
  }
  failure.add(kModule.map(close_server_queues()));
  for (void** pool : {&process.p_OSS_lists_base, &process.heap, &process.p_OSS_base}) {
    failure.add(kModule.map(leave_pool(pool)));
  }
  kModule.report(failure.rc());
  if (last) end_trace();
  release_held_mutexes();
  for (const HMTX mutex : cycle_mutexes()) DosCloseMutexSem(mutex);
  return failure.rc();
}

void release_held_mutexes() {
  for (const HMTX mutex : cycle_mutexes()) {
    u32 held = 0;
    if (DosQueryMutexSem(mutex, &held) != NO_ERROR) continue;
    for (; held > 0; --held) DosReleaseMutexSem(mutex);
  }
}

}  // namespace oss
