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

// A process's place in the table.
using Slot = u32;
constexpr Slot kMaxProcesses = 1024;
constexpr Slot kNoSlot = kMaxProcesses;
constexpr std::size_t kMaxName = 255;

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

struct Process {
  ProcessKey key;
  bool attached;         // else it has only been given memory
  RobustMutex lifeline;  // while a thread owns it, the process lives and the host need not be asked
};

struct Object {
  std::atomic<Kind> kind;
  u32 uses;
  Slot creator;
  SlotSet holders;
};

// Parallel arrays, so that a search touches few pages.
struct Table {
  host::SharedLock lock;
  std::atomic<u32> index_limit;
  Slot slot_limit;
  Process processes[kMaxProcesses];
  std::atomic<Handle> handles[kMaxObjects];
  std::size_t name_hashes[kMaxObjects];  // 0 for no name
  Object objects[kMaxObjects];
  char names[kMaxObjects][kMaxName + 1];
};

std::atomic<Slot> own_slot = kNoSlot;

Table& table() { return table_in<Table>(Region::kObjects); }

std::size_t hash_of(const Name& name) { return name.empty() ? 0 : std::hash<Name>()(name) | 1; }

// The process on whose life the object's depends, if any is left.
Slot keeper_of(const Object& object) {
  if (object.kind != Kind::kQueue) return object.holders.first();
  return object.holders.contains(object.creator) ? object.creator : kNoSlot;
}

void drop_hold(u32 index, Slot slot) {
  Object& object = table().objects[index];
  if (object.holders.contains(slot)) object.holders.erase(slot);
  if (keeper_of(object) != kNoSlot) return;
  if (object.kind == Kind::kQueue) discard_queue(index);
  if (object.kind == Kind::kMemory || object.kind == Kind::kSharedData) discard_memory(index);
  table().handles[index] = 0;
}

void vacate(Slot slot) {
  for (u32 index = 0; index < index_limit(); ++index) {
    if (handle_at(index) != 0) drop_hold(index, slot);
  }
  table().processes[slot].key = kNoProcess;
}

bool lives(Slot slot) {
  const Process& process = table().processes[slot];
  return slot == own_slot || process.lifeline.owner() != 0 || process_runs(process.key);
}

void vacate_dead() {
  for (Slot slot = 0; slot < table().slot_limit; ++slot) {
    if (table().processes[slot].key != kNoProcess && !lives(slot)) vacate(slot);
  }
}

// Whether the object is still there when its dead keepers have been buried.
bool survives(u32 index) {
  while (handle_at(index) != 0) {
    const Slot keeper = keeper_of(table().objects[index]);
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
  if (const Slot slot = find_slot(key); slot != kNoSlot) return slot;
  vacate_dead();
  Slot slot = find_slot(kNoProcess);
  if (slot == kNoSlot && table().slot_limit < kMaxProcesses) slot = table().slot_limit++;
  if (slot == kNoSlot) return kNoSlot;
  Process* process = new (&table().processes[slot]) Process{};
  keep_order();
  process->key = key;
  return slot;
}

bool take_own_slot() {
  const ProcessKey key = this_process();
  if (key == kNoProcess) return false;
  const std::scoped_lock lock(table().lock);
  if (own_slot != kNoSlot) return true;
  const Slot earlier = find_slot(key);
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
      new (&mapping) host::SharedLock;
    });
  }
  return take_own_slot();
}

Handle first_unused_handle() {
  constexpr u32 kMaxUses = ~Handle{0} / kMaxObjects;  // then the index is retired
  for (u32 index = 0; index < kMaxObjects; ++index) {
    if (handle_at(index) != 0) continue;
    const u32 uses = table().objects[index].uses;
    if (uses < kMaxUses) return (uses + 1) * kMaxObjects + index;
  }
  return 0;
}

}  // namespace

std::optional<Name> parse_name(const char* name, std::string_view prefix) {
  if (name == nullptr) return Name();
  Name parsed = text::upper(name);
  if (!parsed.starts_with(prefix) || parsed == prefix || parsed.size() > kMaxName) return {};
  return parsed;
}

bool is_attached() { return own_slot != kNoSlot; }

bool exists(Handle handle, Kind kind) {
  const u32 index = index_of(handle);
  return handle != 0 && handle_at(index) == handle && table().objects[index].kind == kind;
}

bool is_open(Handle handle, Kind kind) {
  const Slot slot = own_slot;
  return slot != kNoSlot && exists(handle, kind) &&
         table().objects[index_of(handle)].holders.contains(slot);
}

u32 index_limit() { return table().index_limit; }

Handle handle_at(u32 index) { return table().handles[index]; }

void bury(ProcessKey process) {
  if (!is_attached() || process == kNoProcess) return;  // attaching buries all the dead
  const ObjectTable locked;
  if (const Slot slot = find_slot(process); slot != kNoSlot) vacate(slot);
}

ObjectTable::ObjectTable() : locked_(is_attached() || attach()) {
  if (!locked_) return;
  table().lock.lock();
  RobustMutex& lifeline = table().processes[own_slot].lifeline;
  if (lifeline.owner() == 0) lifeline.try_lock();
}

ObjectTable::~ObjectTable() {
  if (locked_) table().lock.unlock();
}

Handle ObjectTable::next_handle() {
  if (const Handle handle = first_unused_handle()) return handle;
  vacate_dead();
  return first_unused_handle();
}

void ObjectTable::create(Handle handle, Kind kind, const Name& name) {
  const u32 index = index_of(handle);
  Object& object = table().objects[index];
  object.kind = kind;
  object.uses = handle / kMaxObjects;
  object.creator = own_slot;
  object.holders.clear();
  object.holders.insert(own_slot);
  table().name_hashes[index] = hash_of(name);
  if (!name.empty()) text::copy(table().names[index], name);
  table().index_limit = std::max(index_limit(), index + 1);
  table().handles[index] = handle;
}

Handle ObjectTable::find(const Name& name) {
  if (name.empty()) return 0;
  const std::size_t hash = hash_of(name);
  for (u32 index = 0; index < index_limit(); ++index) {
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
  table().objects[index_of(handle)].holders.insert(own_slot);
  return true;
}

bool ObjectTable::give(Handle handle, ProcessKey process) {
  const Slot slot = find_or_add_slot(process);
  if (slot == kNoSlot) return false;
  table().objects[index_of(handle)].holders.insert(slot);
  return true;
}

void ObjectTable::close(Handle handle) {
  drop_hold(index_of(handle), own_slot);
  survives(index_of(handle));
}

ProcessKey ObjectTable::creator(Handle queue) const {
  return table().processes[table().objects[index_of(queue)].creator].key;
}

void ObjectTable::bury_all_dead() { vacate_dead(); }

}  // namespace cp
