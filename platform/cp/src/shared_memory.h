// What pools need to know of shared memory objects.
#pragma once

#include <cstddef>
#include <optional>

#include "base/types.h"

namespace cp {

// Each object has room of its own in front of its base, in case it is made a pool.
struct MemoryObject {
  void* pool_room;
  u32 size;
};
std::size_t pool_room_size(u32 object_size);

// The object at this base, if this process has access to it. Takes no lock.
std::optional<MemoryObject> accessible_memory(const void* base);

}  // namespace cp
