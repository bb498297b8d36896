// The semaphores, queues and memory objects of a root: their handles and names, and which processes
// hold them. What else there is to an object lies in its kind's own table, under the same index.
//
// A process may be killed between any two writes, so every change is either one write or safe to do
// again. Nothing runs in a process that dies: its holds are dropped by whoever comes across them.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "cp/processes.h"

namespace cp {

enum class Kind : u32 { kMutex, kEvent, kQueue, kMemory, kSharedData };

// A handle is an index below a count of how often that index has been used.
using Handle = u32;
constexpr u32 kMaxObjects = 1 << 14;
constexpr u32 index_of(Handle handle) { return handle % kMaxObjects; }

// Keeps the compiler from moving writes across it, for the sake of those who survive the writer.
inline void keep_order() { std::atomic_signal_fence(std::memory_order_seq_cst); }

// An object's name as the table keeps it; empty for none.
using Name = std::string;
// Nothing when `name` is too long or is not `prefix` and more. A null name is the empty one.
std::optional<Name> parse_name(const char* name, std::string_view prefix);

// These take no lock and make no system call.
bool is_attached();
bool is_open(Handle handle, Kind kind);
// These only once attached. Handles have indexes below the limit; an unused index has handle 0.
bool exists(Handle handle, Kind kind);
u32 index_limit();
Handle handle_at(u32 index);

// Drops the holds of a process that has ended.
void bury(ProcessKey process);

// Attaches the process if need be, and has the table locked while it exists. It is false, and of no
// use, when the root cannot be used.
class ObjectTable {
 public:
  ObjectTable();
  ObjectTable(const ObjectTable&) = delete;
  ObjectTable& operator=(const ObjectTable&) = delete;
  ~ObjectTable();
  explicit operator bool() const { return locked_; }

  // The handle for the next object, or 0 when there is no room. The caller prepares the object and
  // then calls `create`, which also opens it.
  Handle next_handle();
  void create(Handle handle, Kind kind, const Name& name);

  // 0 when no living process keeps an object of that name.
  Handle find(const Name& name);
  // Whether there is such an object, and a living process that keeps it.
  bool stands(Handle handle, Kind kind);

  bool open(Handle handle, Kind kind);
  // Opens an object that stands in a process that runs, attached or not. False for lack of room.
  bool give(Handle handle, ProcessKey process);
  void close(Handle handle);

  // A queue lasts only as long as its creator holds it; other objects as long as anyone does.
  ProcessKey creator(Handle queue) const;

  void bury_all_dead();

 private:
  bool locked_;
};

// What each kind does, under the table's lock, when an object ends. It may be done twice.
void discard_queue(u32 index);
void discard_memory(u32 index);

}  // namespace cp
