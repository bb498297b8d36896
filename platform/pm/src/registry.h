// The queues and windows of all processes of the root, in shared memory.
#pragma once

#include <array>
#include <mutex>

#include "host/sync.h"
#include "pm/hooks.h"
#include "pm/messages.h"
#include "slot_table.h"

namespace pm {

struct Queue {
  static constexpr u32 kMaxSize = 256;

  HMQ handle;
  cp::ProcessKey process;
  u32 size;

  // A ring. Each change ends in one store, so a process may die at any point.
  u32 posted;
  u32 taken;
  std::array<QMSG, kMaxSize> messages;

  host::SharedSignal bell;  // rung by other processes
};

struct WindowEntry {
  HWND handle;
  HMQ queue;
};

// A message whose sender waits.
struct Sending {
  enum class State { kWaiting, kBeingServed, kAnswered };

  u32 handle;
  cp::ProcessKey sender;
  HMQ queue;
  QMSG message;
  State state;
  MRESULT answer;
};

// A library's procedure, in words that hold in every process as addresses and module handles do
// not.
struct Hook {
  u32 handle;
  HMQ queue;
  HookType type;
  u32 uses;
  char library[1024];  // a host path
  char procedure[64];
};

// Every use needs the lock.
struct Registry {
  // Null when the queue is gone, or its process.
  Queue* live_queue(HMQ handle);
  // Null also when the window is gone.
  Queue* queue_of(HWND window);

  host::SharedLock lock;
  host::SharedSignal senders;  // a message was sent or answered, or a window went
  SlotTable<Queue, 64> queues;
  SlotTable<WindowEntry, 1024> windows;
  SlotTable<Sending, 128> sendings;
  SlotTable<Hook, 128> hooks;
};

// Null, with the last error set, when the root cannot be used; never in a process that has a queue.
Registry* registry();

// Gives up the registry's lock, which the queue's thread needs at once, and makes that thread look
// at its messages.
void unlock_and_wake(std::unique_lock<host::SharedLock>& lock, Queue& queue);

}  // namespace pm
