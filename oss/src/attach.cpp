// oss_init and oss_term, and the exit-list routine that stands in for a missing oss_term.

#include <string>
#include <utility>

#include "cycle.h"
#include "failures.h"
#include "gate.h"
#include "library_data.h"
#include "process_table.h"
#include "server_link.h"
#include "system_lock.h"

using namespace oss;

namespace {

constexpr Module kModule("ossinit.c");

// Behind the routines of the libraries that stand on this one.
constexpr u32 kExitListOrder = 92;

void trace_exit(u32 reason) {
  const std::string stars(49, '*');
  kModule.note(stars);
  kModule.note("* OSS exit list function called...              *");
  kModule.note(stars);
  if (reason == TC_HARDERROR) kModule.note("Hard-error halt.");
  if (reason == TC_KILLPROCESS) kModule.note("Unintercepted DosKillProcess.");
  if (reason == TC_EXCEPTION) kModule.note("Exception operation for a child process.");
}

void oin_exit_routine(u32 reason);

// Also undoes an attach that failed halfway. The exit routine sets u32_in_exit_list before it
// comes here, so that the exit list is not altered while it is being run.
OSS_RC detach() {
  process.attached_as = cp::kNoProcess;
  const OSS_RC rc = oin_term();
  if (process.u32_in_exit_list == 0) oss_exit_list(OSS_EXIT_LIST_REMOVE, 0, oin_exit_routine);
  return rc;
}

void oin_exit_routine(u32 reason) {
  trace_exit(reason);
  // Comes first, so that this thread does not wait for the system lock while it holds one of the
  // six mutexes.
  release_held_mutexes();
  {
    const SystemLock lock;
    process.u32_in_exit_list = 1;
    // There is no slot when the process ends in the middle of attaching or detaching.
    if (oss_process_ds* slot = own_slot()) drop_all_clients(*slot);
    detach();
  }
  // Stands outside the block above, so that the system lock has been released by now.
  oss_exit_list(OSS_EXIT_LIST_DONE, 0, nullptr);
}

OSS_RC enter_cycle() {
  // Registered before anything is acquired, so that a process that ends during the steps below is
  // still cleaned up.
  if (const OSS_RC rc = oss_exit_list(OSS_EXIT_LIST_ADD, kExitListOrder, oin_exit_routine)) {
    return rc;
  }
  if (const OSS_RC rc = oin_init()) return rc;
  // The flag is 1 when this call began the cycle. A process that joined one finds 0, and has
  // already greeted the server within oin_init.
  if (std::exchange(shared().u32_server_started, 0) == 0) return OSS_RC_OK;
  if (const OSS_RC rc = kModule.map(confirm_server())) return rc;
  return oin_greet_server();
}

OSS_RC attach() {
  forget_unanswering_server();
  unwind_killed_processes();
  oss_process_ds* const slot = free_slot();
  if (slot == nullptr) return kModule.report(OSS_RC_RESOURCE_UNAVAILABLE, "oss_init");
  if (const OSS_RC rc = enter_cycle()) {
    kModule.report(rc, "oss_init");  // now, because detaching may end the trace
    // The slot is not registered yet, so oin_term does not count this process, and ends the cycle
    // if nobody else is in it.
    detach();
    return rc;
  }
  oin_register_process(*slot);
  process.attached_as = cp::this_process();
  kModule.note("oss_init() completed.");
  return OSS_RC_OK;
}

}  // namespace

OSS_RC oss_init() {
  PID pid = 0;
  DosGetInfoBlocks(nullptr, &pid);
  process.u32_pid = pid;
  // Here attached_as names a process, but not this one: the data was inherited.
  if (process.attached_as != cp::kNoProcess && !process.attached()) process.forget_inherited();
  if (!process.attached()) pass_gate();

  const SystemLock lock;
  oss_process_ds* const slot = own_slot();
  if (slot == nullptr) return attach();
  oin_add_client(*slot);
  return OSS_RC_OK;
}

OSS_RC oss_term() {
  const SystemLock lock;
  oss_process_ds* const slot = own_slot();
  if (slot == nullptr) return OSS_RC_OK;
  drop_client(*slot);
  // Only the call that leaves the slot without clients detaches.
  if (slot->clients != 0) return OSS_RC_OK;
  forget_unanswering_server();
  return detach();
}
