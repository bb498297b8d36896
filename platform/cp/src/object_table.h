// The semaphores, queues and memory objects of a root: their handles and names, and which processes
// hold them. What else there is to an object lies in its kind's own table, under the same index.
//
// A process may be killed between any two writes, so every change is either one write or safe to do
// again. Nothing runs in a process that dies: its holds are dropped by whoever comes across them.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <optional>
#include <string>
#include <string_view>

#include "arena.h"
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

// A process's place in the table.
using Slot = u32;
constexpr Slot kMaxProcesses = 1024;
constexpr Slot kNoSlot = kMaxProcesses;

class SlotSet {
 public:
  bool contains(Slot slot) const { return (words_[slot / 64] & bit(slot)) != 0; }
  void insert(Slot slot) { words_[slot / 64] |= bit(slot); }
  void erase(Slot slot) { words_[slot / 64] &= ~bit(slot); }

  void clear() {
    for (auto& word : words_) word = 0;
  }

  Slot first() const {
    for (u32 i = 0; i < words_.size(); ++i) {
      if (const u64 word = words_[i]) return i * 64 + std::countr_zero(word);
    }
    return kNoSlot;
  }

 private:
  static u64 bit(Slot slot) { return u64{1} << slot % 64; }

  std::array<std::atomic<u64>, kMaxProcesses / 64> words_;
};

struct Object {
  std::atomic<Kind> kind;
  u32 uses;
  Slot creator;
  SlotSet holders;
};

// Each index's handle and object, at the start of the table. Every use of a handle asks whether it
// is open, so that is answered inline, from here.
struct Entries {
  std::atomic<Handle> handles[kMaxObjects];
  Object objects[kMaxObjects];
};
inline Entries& entries() { return table_in<Entries>(Region::kObjects); }

// This process's place, kNoSlot until it has attached.
[[gnu::visibility("hidden")]] extern constinit std::atomic<Slot> own_slot;

// These only once attached. Handles have indexes below the limit; an unused index has handle 0.
inline Handle handle_at(u32 index) { return entries().handles[index]; }
inline bool exists(Handle handle, Kind kind) {
  const u32 index = index_of(handle);
  return handle != 0 && handle_at(index) == handle && entries().objects[index].kind == kind;
}
u32 index_limit();

// These take no lock and make no system call.
inline bool is_attached() { return own_slot != kNoSlot; }
inline bool is_open(Handle handle, Kind kind) {
  const Slot slot = own_slot;
  return slot != kNoSlot && exists(handle, kind) &&
         entries().objects[index_of(handle)].holders.contains(slot);
}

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
