/*
 * Names the calling thread and process, and tells whether a process still lives or waits for its
 * end. The other functions build on this_process, which keeps the key it worked out.
 */
#include "cp/processes.h"

#include <pthread.h>

#include "host/sync.h"
#include "host_process.h"
#include "object_table.h"
#include "thread_table.h"

void DosGetInfoBlocks(TID* thread, PID* process) {
  if (thread != nullptr) *thread = cp::id_of(cp::this_thread());
  if (process == nullptr) return;
  const cp::ProcessKey key = cp::this_process();
  *process = key != cp::kNoProcess ? cp::process_id(key) : getpid();
}

namespace cp {

ProcessKey this_process() {
  static std::atomic<ProcessKey> key = kNoProcess;
  if (key == kNoProcess) {
    // A forked child inherits the stored key of its parent, so it must forget it and work out its
    // own.
    pthread_atfork(nullptr, nullptr, [] { key = kNoProcess; });
    key = process_key(getpid());
  }
  return key;
}

bool process_lives(ProcessKey process) {
  if (process == kNoProcess) return false;
  if (process == this_process() || process_runs(process)) return true;
  bury(process);
  return false;
}

bool wait_for_process_end(ProcessKey process, u32 timeout) {
  // Nobody else can notify this local signal, so only the timeout or the process's end is awaited.
  host::SharedSignal silent;
  return !process_lives(process) ||
         silent.wait(silent.state(), timeout, process) == host::SharedSignal::Woken::kProcessEnded;
}

}  // namespace cp
