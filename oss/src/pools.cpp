/*
 * Wraps the system's shared memory and the allocation of blocks inside it. One process creates a
 * pool, and others join it by name or address before they take blocks.
 */
#include "pools.h"

#include <cstring>
#include <utility>

#include "base/text.h"

namespace oss {

CallResult create_pool(void** base, const char* name, u32 size) {
  const CallResult made = SYS(DosAllocSharedMem(base, name, size));
  // If this step fails the memory is still held and the base is set, so leave_pool can give it up.
  return made.failed() ? made : SYS(DosSubSetMem(*base, DOSSUB_INIT, size));
}

CallResult join_pool(void** base, const char* name, u32 size) {
  const CallResult got = SYS(DosGetNamedSharedMem(base, name));
  return got.failed() ? got : SYS(DosSubSetMem(*base, DOSSUB_JOIN, size));
}

CallResult join_pool_at(void** base, void* address, u32 size) {
  const CallResult got = SYS(DosGetSharedMem(address));
  if (got.failed()) return got;
  *base = address;
  return SYS(DosSubSetMem(address, DOSSUB_JOIN, size));
}

CallResult leave_pool(void** base) {
  // Cleared before the call, so a second leave does nothing.
  const void* const pool = std::exchange(*base, nullptr);
  return pool == nullptr ? CallResult{} : SYS(DosFreeMem(pool));
}

CallResult copy_to_pool(void* pool, std::string_view text, char** copy) {
  const u32 size = text.size() + 1;
  void* block = nullptr;
  const CallResult result = SYS(DosSubAllocMem(pool, &block, size));
  if (result.failed()) return result;
  *copy = static_cast<char*>(block);
  text::copy({*copy, size}, text);
  return result;
}

CallResult free_text(void* pool, char* copy) {
  // The size is worked out again from the text: "abc" took 4 bytes and returns 4. A text shortened
  // in place would return too few.
  return SYS(DosSubFreeMem(pool, copy, std::strlen(copy) + 1));
}

}  // namespace oss
