/*
 * Hands out reference-counted blocks of the shared heap, each behind an eight-byte header with its
 * count and size. Callers hold the address just past the header, and the calls that take a block
 * step back to it through header_of, once check_block has accepted the pointer. Counts are changed
 * under hmtxMemCalls, while oss_query_mem and is_live_block read them without it. A block goes
 * back to the pool when oss_release_mem drops its last reference.
 */
#include "heap.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "cp/memory.h"
#include "handles.h"
#include "library_data.h"

namespace oss {
namespace {

constexpr Module kModule("ossmem.c");

constexpr u32 kMostReferences = 0xFFFF;

// Stands in front of every block, and stays readable in a freed one.
struct oss_mem_header {
  std::atomic<u32> guard;  // the reference count in the low half, its complement in the high
  u32 total_size;          // of the header and the block together

  // Nothing when the header is damaged.
  std::optional<u32> references() const {
    const u32 word = guard.load(std::memory_order_relaxed);
    const u32 count = word & kMostReferences;
    return word == guard_for(count) ? std::optional(count) : std::nullopt;
  }
  void set_references(u32 count) { guard.store(guard_for(count), std::memory_order_relaxed); }
  u32 block_size() const { return total_size - sizeof(oss_mem_header); }

  // A count of 1 gives 0xFFFE0001 and a freed block's 0 gives 0xFFFF0000, so a header overwritten
  // with zeros counts as damaged, not as freed.
  static constexpr u32 guard_for(u32 count) { return ~count << 16 | count; }
};
static_assert(sizeof(oss_mem_header) == 8);

// Null for an address at which no block of the heap can begin.
oss_mem_header* header_of(const void* block) {
  const auto address = reinterpret_cast<std::uintptr_t>(block) - sizeof(oss_mem_header);
  // Unsigned on purpose: an address below the heap wraps to a huge offset, so the one comparison
  // below covers both ends.
  const auto offset = address - reinterpret_cast<std::uintptr_t>(process.heap);
  if (offset >= OSS_HEAPSIZE || offset % sizeof(oss_mem_header) != 0) return nullptr;
  return reinterpret_cast<oss_mem_header*>(address);
}

OSS_RC check_block(const void* block) {
  if (block == nullptr) return OSS_RC_INVALID_PARAMETER;
  if (!process.attached()) return kNotAttached;
  return header_of(block) != nullptr ? OSS_RC_OK : OSS_RC_INVALID_PARAMETER;
}

// The default argument takes the caller's line, so the trace shows which check found the damage.
OSS_RC warn_of_damage(const void* block, char stop, u32 line = __builtin_LINE()) {
  oss_log_trace(OSS_TRACE_MEM, kModule.file(), line,
                "Warning! Severe Memory Error%c Block %p header is invalidated.", stop, block);
  return OSS_RC_INTERNAL_ERROR;
}

// Drops a reference, and tells whether it was the last.
OSS_RC drop_reference(const void* block, bool* was_last) {
  // Without the lock two holders could both read 2 and both store 1, and the block would never be
  // freed.
  const MutexLock lock(shared().hmtxMemCalls);
  if (!lock.held()) return kModule.check(lock.result(), "oss_release_mem");
  // Not null, because oss_release_mem has run check_block first.
  oss_mem_header& header = *header_of(block);
  const std::optional<u32> count = header.references();
  if (!count) return warn_of_damage(block, '!');
  if (*count == 0) {
    kModule.note("Warning! You have tried to release memory which may already", OSS_TRACE_MEM);
    kModule.note("have been freed, or whose OSS header has been corrupted.", OSS_TRACE_MEM);
    return OSS_RC_INVALID_PARAMETER;
  }
  // The 0 is stored before the pool gets the block, so a second release finds it above and is
  // refused.
  header.set_references(*count - 1);
  *was_last = *count == 1;
  return OSS_RC_OK;
}

}  // namespace

bool is_live_block(const void* block, u32 size) {
  if (check_block(block) != OSS_RC_OK) return false;
  const oss_mem_header& header = *header_of(block);
  // A damaged header counts as no references here, the same as a freed block.
  return header.references().value_or(0) != 0 && header.block_size() == size;
}

}  // namespace oss

using namespace oss;

OSS_RC odm_alloc_mem(void** out, u32 size, const char* /*file*/, u32 /*line*/) {
  constexpr char kTracedAs[] = "oss_alloc_mem";
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER, kTracedAs);
  if (!process.attached()) return kModule.report(kNotAttached, kTracedAs);
  // Checked before the header is added, or a size near the top of u32 would wrap to a tiny total:
  // 0xFFFFFFFF + 8 is 7.
  if (size > OSS_HEAPSIZE) return kModule.report(OSS_RC_NO_MEMORY, kTracedAs);

  const u32 total_size = size + sizeof(oss_mem_header);
  void* start = nullptr;
  const CallResult taken = SYS(DosSubAllocMem(process.heap, &start, total_size));
  if (taken.failed()) return kModule.check(taken, kTracedAs);
  *out = new (start) oss_mem_header{oss_mem_header::guard_for(1), total_size} + 1;
  return OSS_RC_OK;
}

OSS_RC odm_calloc_mem(void** out, u32 size, const char* file, u32 line) {
  const OSS_RC rc = odm_alloc_mem(out, size, file, line);
  // After a failure *out was not set by the allocation, so it must not be written through.
  if (rc == OSS_RC_OK) std::memset(*out, 0, size);
  return kModule.report(rc, "oss_calloc_mem");
}

OSS_RC oss_query_mem(void* block, u32* count, u32* size) {
  if (count == nullptr || size == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (const OSS_RC rc = check_block(block)) return kModule.report(rc);
  const oss_mem_header& header = *header_of(block);
  const std::optional<u32> references = header.references();
  if (!references) return warn_of_damage(block, '.');
  *count = *references;
  *size = header.block_size();
  return OSS_RC_OK;
}

OSS_RC oss_register_mem(void* block, u32 references) {
  if (references == 0) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (const OSS_RC rc = check_block(block)) return kModule.report(rc);

  const MutexLock lock(shared().hmtxMemCalls);
  if (!lock.held()) return kModule.check(lock.result());
  oss_mem_header& header = *header_of(block);
  const std::optional<u32> count = header.references();
  if (!count) return warn_of_damage(block, '!');
  // A freed block must stay freed, or the pool would get it back twice.
  if (*count == 0 || references > kMostReferences - *count) {
    // Subtracting from the limit cannot wrap, as a sum could. At a count of 65,530 up to 5 more
    // references are taken, and 6 are refused with the count unchanged.
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  header.set_references(*count + references);
  return OSS_RC_OK;
}

OSS_RC oss_release_mem(void* block) {
  // Releasing null succeeds and does nothing; check_block would reject it.
  if (block == nullptr) return OSS_RC_OK;
  if (const OSS_RC rc = check_block(block)) return kModule.report(rc);
  bool was_last = false;
  if (const OSS_RC rc = drop_reference(block, &was_last)) return rc;
  if (!was_last) return OSS_RC_OK;
  oss_mem_header* const header = header_of(block);
  // This can run outside the lock, since oss_register_mem refuses a count of 0 and so cannot
  // revive the block. The pool gets back the same size it gave, header included.
  return kModule.check(SYS(DosSubFreeMem(process.heap, header, header->total_size)));
}
