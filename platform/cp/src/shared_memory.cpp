/*
 * Hands out runs of whole pages, at the same addresses in every process, as objects of the object
 * table. Shared bookkeeping holds an extent for each object index and, for each page, the index of
 * its latest user; an address is resolved from page to index to extent. New objects are reserved
 * first and entered in the table last, under one ObjectTable, so a name is found only once its
 * pages are ready.
 */
#include "shared_memory.h"

#include <sys/mman.h>

#include <algorithm>

#include "arena.h"
#include "cp/memory.h"
#include "object_table.h"

namespace cp {
namespace {

constexpr std::string_view kPrefix = "\\SHAREMEM\\";
constexpr std::string_view kSharedDataPrefix = "\\DATA\\";
constexpr u32 kPageSize = 4096;
constexpr u32 kPages = (kArenaEnd - kPagesStart) / kPageSize;

// In pages. The pool's room lies between `first` and `base`.
struct Extent {
  std::atomic<u32> first;
  std::atomic<u32> base;
  std::atomic<u32> end;
};

struct Pages {
  u32 next;  // searches go on from here, so that an address is not soon used again
  Extent extents[kMaxObjects];
  // Entries are not cleared when an object goes, so user_of must check them. An index fits only
  // while kMaxObjects is at most 65536.
  std::atomic<u16> users[kPages];  // the index of the object that has the page, or last had it
};

Pages& pages() { return table_in<Pages>(Region::kMemory); }

Extent& extent_of(Handle handle) { return pages().extents[index_of(handle)]; }

void* address_of(u32 page) {
  return reinterpret_cast<void*>(kPagesStart + std::size_t{page} * kPageSize);
}

u32 pages_for(std::size_t size) { return (size + kPageSize - 1) / kPageSize; }

// The entry may be stale: its object may be gone, or the index reused for pages elsewhere. So
// existence and extent are both checked; 0 means the page is free.
Handle user_of(u32 page) {
  const u32 index = pages().users[page];
  const Extent& extent = pages().extents[index];
  const Handle handle = handle_at(index);
  const bool is_memory = exists(handle, Kind::kMemory) || exists(handle, Kind::kSharedData);
  return is_memory && extent.first <= page && page < extent.end ? handle : 0;
}

Handle object_around(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  // A process that is not yet attached builds a temporary ObjectTable, which is gone again before
  // user_of runs.
  if (at < kPagesStart || at >= kArenaEnd || !(is_attached() || ObjectTable())) return 0;
  return user_of((at - kPagesStart) / kPageSize);
}

Handle object_at(const void* base) {
  const Handle handle = object_around(base);
  return handle != 0 && address_of(extent_of(handle).base) == base ? handle : 0;
}

// Finds the first run of `count` free pages from `from` on, jumping over each object whole. With
// count 3 and pages 2 to 4 taken, a search from 0 restarts at 5 and returns 5 when `page` reaches
// 8.
std::optional<u32> find_pages(u32 from, u32 count) {
  for (u32 start = from, page = from; start + count <= kPages;) {
    if (const Handle user = user_of(page)) {
      start = page = extent_of(user).end;
    } else if (++page - start == count) {
      return start;
    }
  }
  return std::nullopt;
}

// Gives pages to the object that `handle` is about to name. Null when there is no room.
void* reserve(ObjectTable& table, Handle handle, std::size_t size) {
  // The size is bounded first, as pages_for narrows its result to 32 bits.
  if (handle == 0 || size > kArenaEnd - kPagesStart) return nullptr;
  const u32 room = pages_for(pool_room_size(pages_for(size) * kPageSize));
  const u32 count = room + pages_for(size);
  std::optional<u32> first = find_pages(pages().next, count);
  if (!first) {
    // No run after `next` is long enough, so dead objects are buried and the search starts over at
    // page 0.
    table.bury_all_dead();
    first = find_pages(0, count);
  }
  if (!first) return nullptr;

  Extent& extent = extent_of(handle);
  extent.first = *first;
  extent.base = *first + room;
  extent.end = pages().next = *first + count;
  std::fill_n(&pages().users[*first], count, index_of(handle));
  // A process may have written here after losing access, or died while initialising.
  discard_memory(index_of(handle));
  return address_of(extent.base);
}

}  // namespace

// Covers the pool room too. MADV_REMOVE frees the backing store, so later reads give zeros.
void discard_memory(u32 index) {
  const Extent& extent = pages().extents[index];
  madvise(address_of(extent.first), std::size_t{extent.end - extent.first} * kPageSize,
          MADV_REMOVE);
}

std::optional<MemoryObject> accessible_memory(const void* base) {
  const Handle handle = object_at(base);
  if (!is_open(handle, Kind::kMemory)) return std::nullopt;
  const Extent& extent = extent_of(handle);
  // Counts whole pages without the pool room: an object requested with 5000 bytes reports 8192.
  return MemoryObject{address_of(extent.first), (extent.end - extent.base) * kPageSize};
}

bool is_shared(const void* address, std::size_t size) {
  const Handle handle = object_around(address);
  if (!is_open(handle, Kind::kMemory) && !is_open(handle, Kind::kSharedData)) return false;
  const Extent& extent = extent_of(handle);
  const std::size_t left =
      static_cast<const char*>(address_of(extent.end)) - static_cast<const char*>(address);
  // The pool room lies below `base` and does not count. Comparing with `left` avoids adding `size`
  // to the address, which could wrap.
  return address >= address_of(extent.base) && size <= left;
}

void* shared_data(const char* name, std::size_t size, void (*initialise)(void*)) {
  const Name full_name = Name(kSharedDataPrefix) + name;
  ObjectTable table;
  if (!table) return nullptr;
  if (const Handle found = table.find(full_name); table.open(found, Kind::kSharedData)) {
    return address_of(extent_of(found).base);
  }
  const Handle handle = table.next_handle();
  void* base = reserve(table, handle, size);
  if (base == nullptr) return nullptr;
  // Runs before the name is entered, so that nobody can open data that is half made.
  initialise(base);
  table.create(handle, Kind::kSharedData, full_name);
  return base;
}

}  // namespace cp

using namespace cp;

APIRET DosAllocSharedMem(void** base, const char* name, u32 size) {
  // A size of zero would leave `base` equal to `end`, and object_at could not find the object by
  // its base.
  if (base == nullptr || size == 0) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kPrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  if (table.find(*parsed) != 0) return ERROR_ALREADY_EXISTS;
  const Handle handle = table.next_handle();
  void* reserved = reserve(table, handle, size);
  if (reserved == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  table.create(handle, Kind::kMemory, *parsed);
  *base = reserved;
  return NO_ERROR;
}

APIRET DosGetNamedSharedMem(void** base, const char* name) {
  if (base == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kPrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  const Handle found = table ? table.find(*parsed) : 0;
  if (found == 0 || !table.open(found, Kind::kMemory)) return ERROR_FILE_NOT_FOUND;
  *base = address_of(extent_of(found).base);
  return NO_ERROR;
}

APIRET DosGetSharedMem(const void* base) {
  ObjectTable table;
  return table && table.open(object_at(base), Kind::kMemory) ? NO_ERROR : ERROR_INVALID_ADDRESS;
}

APIRET DosGiveSharedMem(const void* base, PID process) {
  const ProcessKey receiver = process_key(process);
  const bool receiver_lives = process_lives(receiver);
  ObjectTable table;
  const Handle handle = table ? object_at(base) : 0;
  // A bad address is reported ahead of a dead receiver, though the receiver was looked up first.
  if (!is_open(handle, Kind::kMemory)) return ERROR_INVALID_ADDRESS;
  if (!receiver_lives) return ERROR_INVALID_PROCID;
  return table.give(handle, receiver) ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

APIRET DosFreeMem(const void* base) {
  ObjectTable table;
  const Handle handle = table ? object_at(base) : 0;
  if (!is_open(handle, Kind::kMemory)) return ERROR_INVALID_ADDRESS;
  // The extent and the page entries stay as they are; user_of disregards them once the object no
  // longer exists.
  table.close(handle);
  return NO_ERROR;
}
