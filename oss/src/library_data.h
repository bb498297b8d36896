// The library's data: one part for all processes that use it, and one for each of them.
#pragma once

#include <array>
#include <atomic>

#include "cp/processes.h"
#include "cp/queues.h"
#include "cp/semaphores.h"
#include "oss_protocol.h"
#include "shared_address.h"

namespace oss {

struct OSS_lists_ds;
struct named_var_ds;

struct oss_process_ds {
  PID pid;      // 0 in a free slot
  u32 clients;  // calls of oss_init that no oss_term has matched yet
  cp::ProcessKey key;
};

// Collects the trace lines under FST.
struct FastTrace {
  std::atomic<bool> in_use;  // read without the mutex by a line for the file
  u32 fill;
  char text[65536];
};

using LogName = std::array<char, 256>;

// A reply-queue name that a greeting has put into the server's pool and not yet announced.
struct PendingName {
  cp::ProcessKey greeter;
  char* name;  // null until the room is taken
  u32 size;
};

// A cycle lasts from the first attach in the system to the last detach. This outlives it.
struct SharedData {
  RAMSEM ram_sys_lock;
  // 1 from the end of a cycle until the next one's first process confirms the server it started.
  u32 u32_server_started = 1;

  // Made by the first process of a cycle, under the system lock.
  std::atomic<HMTX> hmtxErrorFile;
  std::atomic<HMTX> hmtxTraceFile;
  std::atomic<HMTX> hmtxQueueName;
  std::atomic<HMTX> hmtxOSSIPC;
  std::atomic<HMTX> hmtxMemCalls;
  std::atomic<HMTX> hmtxNamed;
  cp::ProcessKey server;
  sem_info_ds* psem_info;
  void* pbuf_heapbase;
  OSS_lists_ds* p_OSS_lists;
  LogName trace_file;
  LogName error_file;

  std::array<oss_process_ds, 256> oss_process_table;  // under the system lock
  PendingName greeting;                               // under the system lock
  u32 u32_queue_number;                               // under hmtxQueueName
  std::atomic<bool> request_in_flight;                // under hmtxOSSIPC
  SharedList<named_var_ds> named_variables;           // under hmtxNamed
  bool error_header_due = true;                       // under hmtxErrorFile
  std::atomic<u32> trace_mask;                        // changed under hmtxTraceFile
  FastTrace fast_trace;                               // under hmtxTraceFile

  // A ring of the handles that were destroyed last.
  std::array<std::atomic<u32>, 64> destroyed_handles;
  std::atomic<u32> destroyed_count;
};

SharedData& shared();

// Changed only under the system lock. What the process does not hold is null or 0. A forked child
// inherits its parent's, which holds nothing for the child.
struct ProcessData {
  std::atomic<PID> u32_pid;                 // 0 until oss_init has been called
  std::atomic<cp::ProcessKey> attached_as;  // the process that is attached, if any

  bool attached() const {
    return attached_as != cp::kNoProcess && attached_as == cp::this_process();
  }
  // Forgets what a parent held, so that the calling process starts afresh.
  void forget_inherited();

  u32 u32_in_exit_list;
  HQUEUE hqueOSSin;    // the hand-shake's queue, until the server is confirmed
  HQUEUE hqueOSSout;   // the server's request queue
  HQUEUE hqueOSSin_p;  // this process's reply queue
  void* p_OSS_base;    // the server's memory
  void* p_OSS_lists_base;
  void* heap;
  cp::ProcessKey unanswering_server;  // a server that this call has waited for in vain
};

inline constinit ProcessData process{};

}  // namespace oss
