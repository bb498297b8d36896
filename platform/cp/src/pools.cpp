// Sub-allocation. A pool keeps its books in the room before its object, never inside the blocks.

#include <cstring>
#include <mutex>

#include "cp/memory.h"
#include "host/sync.h"
#include "object_table.h"
#include "run_map.h"
#include "shared_memory.h"

namespace cp {
namespace {

constexpr u32 kUnit = 8;

// Rounds up to whole units: 20 bytes need (20 + 7) / 8 = 3. The sum is made in 64 bits because a
// size near the top of u32 would otherwise wrap to a tiny count.
u32 units_for(u32 size) { return (u64{size} + kUnit - 1) / kUnit; }

// Its run map follows it.
class Pool {
 public:
  // These three are called under the object table's lock.
  void make(u32 size) {
    // The old map is cleared by the old unit count, so this has to come before units_ is replaced.
    // Zero units mean that there is no earlier map to clear.
    if (units_ != 0) std::memset(storage(), 0, RunMap::storage_size(units_));
    new (&lock_) host::SharedLock;
    // Rounds down: 100 bytes give 12 units, and the last 4 bytes are never handed out.
    units_ = size / kUnit;
    changing_length_ = 0;
    users_ = 1;
  }
  void join() { ++users_; }
  void leave() { --users_; }

  // After the last user leaves, the books stay where they are, but standing_pool turns callers
  // away until the next DOSSUB_INIT.
  bool stands() const { return users_ != 0; }

  std::optional<u32> take(u32 length) {
    const std::scoped_lock lock(lock_);
    RunMap map = mended_map();
    const std::optional<u32> start = map.find_free(length);
    if (start) change(map, *start, length, true);
    return start;
  }

  bool give_back(std::size_t start, u32 length) {
    const std::scoped_lock lock(lock_);
    RunMap map = mended_map();
    // Checked before anything is marked, so a run that leaves the pool or has a free unit in it is
    // refused whole. This is also what refuses a block that is given back twice.
    if (start + length > units_ || !map.all_taken(start, length)) return false;
    change(map, start, length, false);
    return true;
  }

 private:
  void* storage() { return this + 1; }

  // Whether a process died taking a block or giving it back, nobody has that block.
  RunMap mended_map() {
    RunMap map(storage(), units_);
    // A length other than zero marks a change that was not finished. Freeing the recorded run
    // undoes a taking and completes a giving back.
    if (changing_length_ != 0) {
      change(map, changing_start_, changing_length_, false, RunMap::Reach::kRoot);
    }
    return map;
  }

  void change(RunMap& map, u32 start, u32 length, bool taken,
              RunMap::Reach reach = RunMap::Reach::kChanges) {
    // The start is stored before the length, since the length is what makes the record count. It
    // is cleared only after the map is marked; a death before it is set leaves the map untouched.
    changing_start_ = start;
    keep_order();
    changing_length_ = length;
    keep_order();
    map.mark(start, length, taken, reach);
    keep_order();
    changing_length_ = 0;
  }

  host::SharedLock lock_;
  std::atomic<u32> users_;
  u32 units_;
  u32 changing_start_;
  u32 changing_length_;
};

Pool* standing_pool(const void* base) {
  const std::optional<MemoryObject> object = accessible_memory(base);
  Pool* pool = object ? static_cast<Pool*>(object->pool_room) : nullptr;
  return pool != nullptr && pool->stands() ? pool : nullptr;
}

}  // namespace

std::size_t pool_room_size(u32 object_size) {
  return sizeof(Pool) + RunMap::storage_size(object_size / kUnit);
}

}  // namespace cp

using namespace cp;

APIRET DosSubSetMem(void* base, PoolAccess access, u32 size) {
  const ObjectTable table;
  const std::optional<MemoryObject> object = accessible_memory(base);
  if (!object || size < kUnit || size > object->size) return ERROR_INVALID_PARAMETER;
  Pool& pool = *static_cast<Pool*>(object->pool_room);
  if (access == DOSSUB_INIT) {
    pool.make(size);
  } else if (pool.stands()) {
    pool.join();
  } else {
    return ERROR_INVALID_PARAMETER;
  }
  return NO_ERROR;
}

APIRET DosSubUnsetMem(void* base) {
  const ObjectTable table;
  Pool* pool = standing_pool(base);
  if (pool == nullptr) return ERROR_INVALID_PARAMETER;
  pool->leave();
  return NO_ERROR;
}

APIRET DosSubAllocMem(void* base, void** block, u32 size) {
  Pool* pool = standing_pool(base);
  if (pool == nullptr || block == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
  const std::optional<u32> start = pool->take(units_for(size));
  if (!start) return ERROR_NOT_ENOUGH_MEMORY;
  *block = static_cast<char*>(base) + std::size_t{*start} * kUnit;
  return NO_ERROR;
}

APIRET DosSubFreeMem(void* base, void* block, u32 size) {
  Pool* pool = standing_pool(base);
  // A block below the base wraps to a huge offset, which the range check in give_back then
  // refuses.
  const std::size_t offset =
      reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base);
  if (pool == nullptr || size == 0 || offset % kUnit != 0) return ERROR_INVALID_PARAMETER;
  return pool->give_back(offset / kUnit, units_for(size)) ? NO_ERROR : ERROR_INVALID_PARAMETER;
}
