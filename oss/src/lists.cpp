/*
 * Builds the shared block of list heads for a new cycle. The pool comes first, then the record
 * with the heads, then a blank record for each list, because each step needs the one before it.
 */
#include "lists.h"

#include "library_data.h"
#include "pools.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

template <typename Record>
OSS_RC take_head(SharedAddress<Record>& head) {
  // Stays null when the pool has no room, so the head becomes null as well.
  Record* record = nullptr;
  const OSS_RC rc = kModule.map(new_in_pool(process.p_OSS_lists_base, &record));
  head = record;
  return rc;
}

OSS_RC oin_alloc_list_mem(OSS_lists_ds& lists) {
  FirstFailure failure;
  failure.add(take_head(lists.p_sem_list_start));
  failure.add(take_head(lists.p_lock_list_start));
  failure.add(take_head(lists.queues.first));
  failure.add(take_head(lists.p_to_destroy_list));
  // With a single blank record in the list, its end is its start.
  lists.p_lock_list_end = lists.p_lock_list_start.get();
  return kModule.report(failure.rc());
}

}  // namespace

OSS_RC oin_init_lists() {
  void*& pool = process.p_OSS_lists_base;
  CallResult result = create_pool(&pool, OSS_NAME_LISTS, OSS_LISTS_SIZE);
  if (!result.failed()) result = new_in_pool(pool, &shared().p_OSS_lists);
  if (result.failed()) return kModule.check(result);
  return kModule.report(oin_alloc_list_mem(*shared().p_OSS_lists));
}

}  // namespace oss
