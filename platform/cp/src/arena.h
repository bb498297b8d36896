// The one mapping that the processes of a root share. It begins with the layer's tables; the rest
// is shared memory objects. It starts zero-filled, and only pages that are touched take memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/types.h"

namespace cp {

enum class Region : u32 { kHeader, kObjects, kMutexes, kEvents, kQueues, kMemory, kCount };

constexpr std::uintptr_t kArenaStart = 0x50000000;
constexpr std::uintptr_t kArenaEnd = 0x78000000;
constexpr std::size_t kRegionSize = 8 << 20;
constexpr std::uintptr_t kPagesStart = kArenaStart + static_cast<u32>(Region::kCount) * kRegionSize;

// Maps the root's arena for the rest of the process's life. When there is none, makes one and
// calls `initialise` before any other process can see it.
bool map_arena(void (*initialise)());

// The table that fills a region of the mapped arena.
template <typename Table>
Table& table_in(Region region) {
  static_assert(sizeof(Table) <= kRegionSize);
  return *reinterpret_cast<Table*>(kArenaStart + static_cast<u32>(region) * kRegionSize);
}

}  // namespace cp
