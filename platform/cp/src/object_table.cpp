/*
 * Records in shared memory which processes hold which objects, and clears away what dead processes
 * leave behind. An ObjectTable attaches the process if it has no slot yet, then keeps the table
 * locked while it exists; the helpers that change slots and holds rely on that lock. Searches by
 * name and checks before opening go through `survives`, which vacates dead keepers until it meets
 * a living one or the object ends. Handles and process keys are written last when something is
 * made and cleared last when it ends, so a death midway leaves work that can be repeated.
 */
#include "object_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>

#include "arena.h"
#include "base/text.h"
#include "host/sync.h"
#include "host_process.h"
#include "robust_mutex.h"

namespace cp {
namespace {

constexpr std::size_t kMaxName = 255;

struct Process {
  ProcessKey key;
  bool attached;         // else it has only been given memory
  RobustMutex lifeline;  // while a thread owns it, the process lives and the host need not be asked
};

// Parallel arrays, so that a search touches few pages. The entries come first, where is_open
// finds them.
struct Table {
  Entries entries;
  host::SharedLock lock;
  // One past the highest index used so far. Like slot_limit it only grows, and entries below it
  // may be free.
  std::atomic<u32> index_limit;
  Slot slot_limit;
  Process processes[kMaxProcesses];
  std::size_t name_hashes[kMaxObjects];  // 0 for no name
  char names[kMaxObjects][kMaxName + 1];
};
// entries() reads the start of the same region as Entries, without knowing of Table.
static_assert(offsetof(Table, entries) == 0);

Table& table() { return table_in<Table>(Region::kObjects); }

// Setting the lowest bit keeps a named object's hash off 0: 6 becomes 7. Collisions do no harm, as
// `find` compares the names too.
std::size_t hash_of(const Name& name) { return name.empty() ? 0 : std::hash<Name>()(name) | 1; }

// The process on whose life the object's depends, if any is left.
Slot keeper_of(const Object& object) {
  if (object.kind != Kind::kQueue) return object.holders.first();
  return object.holders.contains(object.creator) ? object.creator : kNoSlot;
}

void drop_hold(u32 index, Slot slot) {
  Object& object = entries().objects[index];
  if (object.holders.contains(slot)) object.holders.erase(slot);
  if (keeper_of(object) != kNoSlot) return;
  if (object.kind == Kind::kQueue) discard_queue(index);
  if (object.kind == Kind::kMemory || object.kind == Kind::kSharedData) discard_memory(index);
  // Last, so that a process killed while discarding leaves a handle without a keeper, and the next
  // to come across it discards again.
  entries().handles[index] = 0;
}

void vacate(Slot slot) {
  for (u32 index = 0; index < index_limit(); ++index) {
    if (handle_at(index) != 0) drop_hold(index, slot);
  }
  // Cleared only when all holds are gone; otherwise a new process could take the slot and inherit
  // them.
  table().processes[slot].key = kNoProcess;
}

bool lives(Slot slot) {
  const Process& process = table().processes[slot];
  // The cheap answers come first. A lifeline without an owner proves nothing, as a process that
  // was only given memory never took it, so then the host is asked.
  return slot == own_slot || process.lifeline.owner() != 0 || process_runs(process.key);
}

void vacate_dead() {
  for (Slot slot = 0; slot < table().slot_limit; ++slot) {
    if (table().processes[slot].key != kNoProcess && !lives(slot)) vacate(slot);
  }
}

// Whether the object is still there when its dead keepers have been buried.
bool survives(u32 index) {
  // If slot 3 is dead and slot 5 lives, the first turn vacates 3 and the second finds 5.
  while (handle_at(index) != 0) {
    const Slot keeper = keeper_of(entries().objects[index]);
    if (keeper == kNoSlot) {
      drop_hold(index, own_slot);  // its last holder died while closing it
    } else if (lives(keeper)) {
      return true;
    } else {
      vacate(keeper);
    }
  }
  return false;
}

Slot find_slot(ProcessKey key) {
  for (Slot slot = 0; slot < table().slot_limit; ++slot) {
    if (table().processes[slot].key == key) return slot;
  }
  return kNoSlot;
}

Slot find_or_add_slot(ProcessKey key) {
  // A process that was given memory before it attached gets the same slot, and with it those
  // holds.
  if (const Slot slot = find_slot(key); slot != kNoSlot) return slot;
  vacate_dead();
  Slot slot = find_slot(kNoProcess);
  if (slot == kNoSlot && table().slot_limit < kMaxProcesses) slot = table().slot_limit++;
  if (slot == kNoSlot) return kNoSlot;
  Process* process = new (&table().processes[slot]) Process{};
  keep_order();
  // Until this write the slot counts as free, so one left half made is simply made afresh.
  process->key = key;
  return slot;
}

bool take_own_slot() {
  const ProcessKey key = this_process();
  if (key == kNoProcess) return false;
  const std::scoped_lock lock(table().lock);
  if (own_slot != kNoSlot) return true;
  const Slot earlier = find_slot(key);
  // An exec keeps the process id and start time, hence the key. Holds of the earlier program are
  // dropped, but a slot that was never attached has only gifts, which stay.
  if (earlier != kNoSlot && table().processes[earlier].attached) vacate(earlier);  // before an exec
  const Slot slot = find_or_add_slot(key);
  if (slot == kNoSlot) return false;
  table().processes[slot].attached = true;
  own_slot = slot;
  return true;
}

bool attach() {
  static host::SharedLock mapping;
  static bool mapped = false;
  const std::scoped_lock lock(mapping);
  if (!mapped) {
    if (!map_arena([] { new (&table().lock) host::SharedLock; })) return false;
    mapped = true;
    // A forked child keeps the mapping, but holds nothing until it takes a slot of its own.
    pthread_atfork(nullptr, nullptr, [] {
      own_slot = kNoSlot;
      // Another thread may have held it at the fork, and that thread does not exist in the child.
      new (&mapping) host::SharedLock;
    });
  }
  return take_own_slot();
}

Handle first_unused_handle() {
  constexpr u32 kMaxUses = ~Handle{0} / kMaxObjects;  // then the index is retired
  for (u32 index = 0; index < kMaxObjects; ++index) {
    if (handle_at(index) != 0) continue;
    const u32 uses = entries().objects[index].uses;
    // Index 5 gives 16389 at its first use and 32773 at its second, so an old handle no longer
    // matches. Counting from 1 keeps index 0 from yielding handle 0, and the largest result just
    // fits in 32 bits.
    if (uses < kMaxUses) return (uses + 1) * kMaxObjects + index;
  }
  return 0;
}

}  // namespace

constinit std::atomic<Slot> own_slot = kNoSlot;

std::optional<Name> parse_name(const char* name, std::string_view prefix) {
  if (name == nullptr) return Name();
  Name parsed = text::upper(name);
  // The limit leaves room for the closing zero in `names`.
  if (!parsed.starts_with(prefix) || parsed == prefix || parsed.size() > kMaxName) return {};
  return parsed;
}

u32 index_limit() { return table().index_limit; }

void bury(ProcessKey process) {
  if (!is_attached() || process == kNoProcess) return;  // attaching buries all the dead
  const ObjectTable locked;
  if (const Slot slot = find_slot(process); slot != kNoSlot) vacate(slot);
}

ObjectTable::ObjectTable() : locked_(is_attached() || attach()) {
  if (!locked_) return;
  table().lock.lock();
  RobustMutex& lifeline = table().processes[own_slot].lifeline;
  // When the thread that owned the lifeline is gone, the next one to lock the table takes it over.
  if (lifeline.owner() == 0) lifeline.try_lock();
}

ObjectTable::~ObjectTable() {
  if (locked_) table().lock.unlock();
}

Handle ObjectTable::next_handle() {
  if (const Handle handle = first_unused_handle()) return handle;
  // Left until no index is free, since it may have to ask the host about every process.
  vacate_dead();
  return first_unused_handle();
}

void ObjectTable::create(Handle handle, Kind kind, const Name& name) {
  const u32 index = index_of(handle);
  Object& object = entries().objects[index];
  object.kind = kind;
  object.uses = handle / kMaxObjects;
  object.creator = own_slot;
  object.holders.clear();
  object.holders.insert(own_slot);
  table().name_hashes[index] = hash_of(name);
  if (!name.empty()) text::copy(table().names[index], name);
  table().index_limit = std::max(index_limit(), index + 1);
  // This publishes the object: until now is_open denies it, and a death leaves the index unused.
  entries().handles[index] = handle;
}

Handle ObjectTable::find(const Name& name) {
  if (name.empty()) return 0;
  const std::size_t hash = hash_of(name);
  for (u32 index = 0; index < index_limit(); ++index) {
    // Ended objects keep their hash and name, so a match counts only if `survives` agrees. That
    // comes last because it may ask the host.
    if (table().name_hashes[index] == hash && name == table().names[index] && survives(index)) {
      return handle_at(index);
    }
  }
  return 0;
}

bool ObjectTable::stands(Handle handle, Kind kind) {
  return exists(handle, kind) && survives(index_of(handle));
}

bool ObjectTable::open(Handle handle, Kind kind) {
  if (!stands(handle, kind)) return false;
  // Holders are a set, not a count: however often a process opens an object, one close ends its
  // hold.
  entries().objects[index_of(handle)].holders.insert(own_slot);
  return true;
}

bool ObjectTable::give(Handle handle, ProcessKey process) {
  const Slot slot = find_or_add_slot(process);
  if (slot == kNoSlot) return false;
  entries().objects[index_of(handle)].holders.insert(slot);
  return true;
}

void ObjectTable::close(Handle handle) {
  drop_hold(index_of(handle), own_slot);
  // The holders that remain may all be dead, and then the object ends now.
  survives(index_of(handle));
}

ProcessKey ObjectTable::creator(Handle queue) const {
  return table().processes[entries().objects[index_of(queue)].creator].key;
}

void ObjectTable::bury_all_dead() { vacate_dead(); }

}  // namespace cp
