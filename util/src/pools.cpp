// A pool's free list is a queue: items join it at the front and are handed out from the back.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "kvxtrace.h"
#include "kvxutil/lists.h"

namespace {

constexpr Tracer kTrace("utlst1.obj");

constexpr i64 kLargestBlock = 0xFFFFF;

// Items lie end to end in a block, so their size decides whether their links are aligned.
i64 padded(i64 size) {
  constexpr i64 kAlignment = alignof(CO_LIST_ITEM);
  return std::max<i64>((size + kAlignment - 1) / kAlignment * kAlignment, sizeof(CO_LIST_ITEM));
}

// Allocates a block and makes its items free. Null when there is no memory.
void* add_block(CO_POOL* pool) {
  const i32 size = pool->items_per_block * pool->item_size;
  void* block = nullptr;
  if (odm_calloc_mem(&block, size, kTrace.module(), __LINE__) != OSS_RC_OK) return nullptr;
  for (i32 at = 0; at < size; at += pool->item_size) {
    pool_release_item(pool, static_cast<char*>(block) + at);
  }
  return block;
}

bool grow(CO_POOL* pool) {
  void** slot = std::find(std::begin(pool->growth_blocks), std::end(pool->growth_blocks), nullptr);
  if (slot == std::end(pool->growth_blocks)) return false;

  kTrace.error().buffer("overflowed", pool, sizeof *pool);
  *slot = add_block(pool);
  if (!*slot) kTrace.error().note("NO MORE MEMORY!!!");
  return *slot != nullptr;
}

}  // namespace

u32 pool_initialise(CO_POOL* pool, i32 count, i32 size) {
  if (!pool) return CO_POOL_NULL;
  const i64 item_size = padded(size);
  if (count <= 0 || size <= 0 || item_size > kLargestBlock) return CO_POOL_BAD_SIZE;

  if (count * item_size > kLargestBlock) {
    kTrace.error().short_value("too many items for 1Mb! - reducing no. from", count);
    count = static_cast<i32>(kLargestBlock / item_size);
    kTrace.error().short_value("new quantity is", count);
  }

  CO_POOL fresh{.item_size = static_cast<i32>(item_size), .items_per_block = count};
  fresh.main_block = add_block(&fresh);
  if (!fresh.main_block) return CO_POOL_NO_MEMORY;
  *pool = fresh;
  return CO_POOL_OK;
}

void* pool_get_item(CO_POOL* pool) {
  if (!pool) return nullptr;
  if (!pool->free_list.last && !grow(pool)) return nullptr;
  void* item = list_remove(&pool->free_list, pool->free_list.last);
  return std::memset(item, 0, pool->item_size);
}

void pool_release_item(CO_POOL* pool, void* item) {
  if (pool) list_add(&pool->free_list, static_cast<CO_LIST_ITEM*>(item), pool->free_list.first);
}

u32 pool_terminate_flag(CO_POOL* pool) {
  if (!pool) {
    kTrace.error().note("trying to use a NULL pool");
    return CO_POOL_NULL;
  }
  for (void* block : pool->growth_blocks) {
    if (block) oss_release_mem(block);
  }
  oss_release_mem(pool->main_block);
  list_initialise(&pool->free_list);
  return CO_POOL_OK;
}
