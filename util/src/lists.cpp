#include "kvxutil/lists.h"

#include <algorithm>
#include <cstring>

#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utlst2.obj");

// The pointer that leads forward from `item`, or from the list's head when that is null.
CO_LIST_ITEM*& link_after(CO_LIST* list, CO_LIST_ITEM* item) {
  return item ? item->next : list->first;
}

// The pointer that leads back from `item`, or from the list's end when that is null.
CO_LIST_ITEM*& link_before(CO_LIST* list, CO_LIST_ITEM* item) {
  return item ? item->prev : list->last;
}

// Makes two items neighbours; null stands for an end of the list.
void join(CO_LIST* list, CO_LIST_ITEM* front, CO_LIST_ITEM* back) {
  link_after(list, front) = back;
  link_before(list, back) = front;
}

const char* key_of(const CO_LIST_ITEM* item, i32 offset) {
  return reinterpret_cast<const char*>(item) + offset;
}

bool has_key(const CO_LIST_ITEM* item, i32 offset, i32 length, const void* key) {
  return length <= 0 || std::memcmp(key_of(item, offset), key, length) == 0;
}

u32 number_at(const char* key) {
  u32 number = 0;
  std::memcpy(&number, key, sizeof number);
  return number;
}

// Negative when the left key is the smaller one, positive when it is the larger.
i32 compare_keys(const char* left, const char* right, i32 length) {
  if (length >= 0) return std::memcmp(left, right, length);
  return static_cast<i32>(number_at(left) - number_at(right));
}

}  // namespace

CO_LIST* list_initialise(CO_LIST* list) {
  if (list) *list = {};
  return list;
}

CO_LIST* list_add(CO_LIST* list, CO_LIST_ITEM* item, CO_LIST_ITEM* successor) {
  if (!list || !item) return list;
  join(list, link_before(list, successor), item);
  join(list, item, successor);
  ++list->count;
  list_read(list, successor);
  return list;
}

CO_LIST* list_ordered_add(CO_LIST* list, CO_LIST_ITEM* item, i32 offset, i32 length,
                          BOOL ascending) {
  if (!list) kTrace.error().note("LIST NULL");
  if (!list || !item) return list;

  CO_LIST_ITEM* successor = list->first;
  for (; successor; successor = successor->next) {
    const i32 order = compare_keys(key_of(item, offset), key_of(successor, offset), length);
    if (ascending ? order < 0 : order > 0) break;
  }
  return list_add(list, item, successor);
}

u32 list_insert(CO_LIST* list, CO_LIST* other, CO_LIST_ITEM* after) {
  if (!list || !other) return CO_LIST_NULL;

  if (list->count == 0) {
    *list = *other;
  } else if (other->count > 0) {
    if (!after) after = list->first;
    join(list, other->last, after->next);
    join(list, after, other->first);
    list->count += other->count;
  }
  list_initialise(other);
  return CO_LIST_OK;
}

CO_LIST_ITEM* list_remove(CO_LIST* list, CO_LIST_ITEM* item) {
  if (!list || !item) return nullptr;
  join(list, item->prev, item->next);
  --list->count;
  if (list->cursor == item) list->cursor = item->next;
  item->next = item->prev = nullptr;
  return item;
}

CO_LIST_ITEM* list_read(CO_LIST* list, CO_LIST_ITEM* item) {
  if (!list) return nullptr;
  list->cursor = item ? item->next : nullptr;
  return item;
}

CO_LIST* list_move_relative(CO_LIST* list, i32 steps, CO_LIST_ITEM* item) {
  if (!list) return nullptr;
  for (; steps > 0 && item; --steps) item = item->next;
  for (; steps < 0 && item != list->first; ++steps) item = link_before(list, item);
  list->cursor = item;
  return list;
}

BOOL list_contains(const CO_LIST* list, const CO_LIST_ITEM* item) {
  return !item || (list && list_position(list, item) != 0);
}

i32 list_position(const CO_LIST* list, const CO_LIST_ITEM* item) {
  i32 position = 1;
  for (const CO_LIST_ITEM* each = list->first; each; each = each->next, ++position) {
    if (each == item) return position;
  }
  return 0;
}

CO_LIST_ITEM* list_circular_find(CO_LIST* list, CO_LIST_ITEM* start, i32 offset, i32 length,
                                 const void* key) {
  if (!list) return nullptr;
  list->cursor = start;
  // The start item is compared whatever the count says.
  for (i32 left = std::max(list->count, 1); left > 0; --left) {
    if (!list->cursor) list->cursor = list->first;
    if (!list->cursor || has_key(list->cursor, offset, length, key)) return list->cursor;
    list->cursor = list->cursor->next;
  }
  return nullptr;
}

CO_LIST_ITEM* list_check_match(CO_LIST* list, CO_LIST_ITEM* start, i32 offset, i32 length,
                               const void* key) {
  CO_LIST_ITEM* item = start;
  while (item && !has_key(item, offset, length, key)) item = item->next;
  return list_read(list, item);
}

CO_LIST* list_transfer(CO_LIST* list, CO_LIST* destination) {
  if (!list || !destination) {
    kTrace.error().note("NULL parameters to list transfer");
    return list;
  }
  *destination = *list;
  return list_initialise(list);
}

CO_LIST* list_purge(CO_LIST* list, CO_POOL* pool) {
  if (!list || !pool) return nullptr;
  while (list->first) pool_release_item(pool, list_remove(list, list->first));
  return list_initialise(list);
}
