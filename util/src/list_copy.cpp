#include <cstring>

#include "kvxtrace.h"
#include "kvxutil/lists.h"

namespace {

constexpr Tracer kTrace("utlst3.obj");

}  // namespace

i32 co_list_copy(CO_LIST* destination, CO_LIST* source, CO_POOL* pool, i32 size) {
  for (const CO_LIST_ITEM* item = list_read(source, source->first); item;
       item = list_read(source, source->cursor)) {
    void* copy = pool_get_item(pool);
    if (!copy) {
      kTrace.error().note("pool emptied");
      list_purge(destination, pool);
      return -1;
    }
    std::memcpy(copy, item, size);
    list_add(destination, static_cast<CO_LIST_ITEM*>(copy), nullptr);
  }
  return 0;
}
