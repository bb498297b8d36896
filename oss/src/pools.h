// Shared memory from which several processes take blocks. `base` is where this process notes its
// access; it is set as soon as there is access to give up.
#pragma once

#include <new>
#include <string_view>

#include "cp/memory.h"
#include "failures.h"

namespace oss {

// `name` may be null.
CallResult create_pool(void** base, const char* name, u32 size);

CallResult join_pool(void** base, const char* name, u32 size);
CallResult join_pool_at(void** base, void* address, u32 size);

// Does nothing when there is no access.
CallResult leave_pool(void** base);

// Takes a zero-filled record.
template <typename Record>
CallResult new_in_pool(void* pool, Record** record) {
  void* block = nullptr;
  const CallResult result = SYS(DosSubAllocMem(pool, &block, sizeof(Record)));
  if (!result.failed()) *record = new (block) Record{};
  return result;
}

CallResult copy_to_pool(void* pool, std::string_view text, char** copy);
CallResult free_text(void* pool, char* copy);

}  // namespace oss
