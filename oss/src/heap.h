// The shared heap, as the library's own records use it.
#pragma once

#include <new>

#include "kvxoss.h"

namespace oss {

constexpr u32 OSS_HEAPSIZE = 40'960'000;

// Whether this is a block of exactly `size` bytes that somebody still holds. It tells a handle
// from a stale or foreign pointer.
bool is_live_block(const void* block, u32 size);

// Takes a block for a zero-filled record. After a failure *record is unchanged.
template <typename Record>
OSS_RC new_in_heap(Record** record, const char* file, u32 line = __builtin_LINE()) {
  void* block = nullptr;
  const OSS_RC rc = odm_alloc_mem(&block, sizeof(Record), file, line);
  if (rc == OSS_RC_OK) *record = new (block) Record{};
  return rc;
}

}  // namespace oss
