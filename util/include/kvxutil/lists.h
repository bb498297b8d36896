// Double-linked lists and pools of items. Neither takes a lock.
#pragma once

#include "base/types.h"

// What every item begins with. An item is in at most one list at a time.
struct CO_LIST_ITEM {
  CO_LIST_ITEM* next;
  CO_LIST_ITEM* prev;
};

// All zeros is an empty list. A list never allocates.
struct CO_LIST {
  CO_LIST_ITEM* first;
  CO_LIST_ITEM* last;
  CO_LIST_ITEM* cursor;  // the next item to read
  i32 count;
};

// Items of one size in blocks of the shared heap.
struct CO_POOL {
  void* main_block;
  i32 item_size;
  i32 items_per_block;
  void* growth_blocks[20];  // added when the pool ran dry
  CO_LIST free_list;
};

// Results of pool_initialise and pool_terminate_flag.
enum : u32 { CO_POOL_OK = 0, CO_POOL_NULL = 1, CO_POOL_BAD_SIZE = 2, CO_POOL_NO_MEMORY = 3 };

// Results of list_insert.
enum : u32 { CO_LIST_OK = 0, CO_LIST_NULL = 2 };

extern "C" {

// ---- Lists. A function that returns a list returns its first argument.

CO_LIST* list_initialise(CO_LIST* list);

// Inserts in front of `successor`, and sets the cursor to the item after that one. A null successor
// appends, and leaves the cursor null.
CO_LIST* list_add(CO_LIST* list, CO_LIST_ITEM* item, CO_LIST_ITEM* successor);

// Inserts in key order, behind the items with an equal key. The key is `length` bytes at `offset`
// from the item's start or, with a length of -1 to -4, an i32. Numbers are ordered by the sign of
// their 32-bit difference, as sequence numbers that wrap around are.
CO_LIST* list_ordered_add(CO_LIST* list, CO_LIST_ITEM* item, i32 offset, i32 length,
                          BOOL ascending);

// Moves all items of `other` behind `after` or, when that is null, behind the first item.
u32 list_insert(CO_LIST* list, CO_LIST* other, CO_LIST_ITEM* after);

// Returns the item. A cursor that was on it moves to its successor.
CO_LIST_ITEM* list_remove(CO_LIST* list, CO_LIST_ITEM* item);

// Returns the item and sets the cursor to its successor, so the item just read may be removed:
//
//   for (auto* item = list_read(list, list->first); item; item = list_read(list, list->cursor))
CO_LIST_ITEM* list_read(CO_LIST* list, CO_LIST_ITEM* item);

// Sets the cursor `steps` items from `item`, null standing for the end. A walk back stops on the
// first item.
CO_LIST* list_move_relative(CO_LIST* list, i32 steps, CO_LIST_ITEM* item);

// A null item counts as contained.
BOOL list_contains(const CO_LIST* list, const CO_LIST_ITEM* item);

// Counts from 1; 0 when the item is not in the list.
i32 list_position(const CO_LIST* list, const CO_LIST_ITEM* item);

// Searches once round the list from `start`, and leaves the cursor on the item found.
CO_LIST_ITEM* list_circular_find(CO_LIST* list, CO_LIST_ITEM* start, i32 offset, i32 length,
                                 const void* key);

// Searches from `start` to the end, and leaves the cursor behind the item found.
CO_LIST_ITEM* list_check_match(CO_LIST* list, CO_LIST_ITEM* start, i32 offset, i32 length,
                               const void* key);

// Overwrites the destination with the list, and empties the list.
CO_LIST* list_transfer(CO_LIST* list, CO_LIST* destination);

// Gives every item back to the pool.
CO_LIST* list_purge(CO_LIST* list, CO_POOL* pool);

// Appends a copy of the first `size` bytes of each item. Returns 0 or, when the pool runs dry, -1
// with the destination purged.
i32 co_list_copy(CO_LIST* destination, CO_LIST* source, CO_POOL* pool, i32 size);

// ---- Pools.

// The size is raised to hold the links and to keep them aligned. The count is lowered so that a
// block stays below a megabyte; a size that leaves no item, or a count or size of 0, is a bad size.
u32 pool_initialise(CO_POOL* pool, i32 count, i32 size);

// The item that has been free longest, zero-filled. Null when the pool can grow no more.
void* pool_get_item(CO_POOL* pool);
void pool_release_item(CO_POOL* pool, void* item);

// Releases all blocks, and with them the items that are still handed out.
u32 pool_terminate_flag(CO_POOL* pool);

}  // extern "C"
