// Owning blocks of the shared heap.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "diagnostics.h"

namespace cdm {

struct ReleaseShared {
  void operator()(void* block) const { kCdmLog.check("oss_release_mem", oss_release_mem(block)); }
};

template <typename T>
using Shared = std::unique_ptr<T, ReleaseShared>;

// One record, filled with zeros. Null when the heap has no room.
template <typename T>
Shared<T> allocate_record(u32 line = __builtin_LINE()) {
  void* block = nullptr;
  odm_calloc_mem(&block, sizeof(T), kCdmLog.module, line);
  return Shared<T>(static_cast<T*>(block));
}

// An array that is not cleared. Null when the heap has no room.
template <typename T>
Shared<T[]> allocate_array(u32 count, u32 line = __builtin_LINE()) {
  void* block = nullptr;
  odm_alloc_mem(&block, count * sizeof(T), kCdmLog.module, line);
  return Shared<T[]>(static_cast<T*>(block));
}

// Stores a new block, or none, in a slot of a shared record and releases the old one. The slot
// changes first, so a process that dies here leaves no pointer to a released block behind.
template <typename T>
void replace_block(T*& slot, std::type_identity_t<T*> block = nullptr) {
  const Shared<T> old(std::exchange(slot, block));
}

// Keeps the stores before this point ahead of those behind it, for others to find should the
// process die between them.
inline void in_this_order() { std::atomic_signal_fence(std::memory_order_seq_cst); }

}  // namespace cdm
