// What mutex and event semaphores have in common, and what the rest of the layer asks of them.
#pragma once

#include "object_table.h"

namespace cp {

constexpr std::string_view kSemaphorePrefix = "\\SEM32\\";

// Calls `prepare` with the index of the new semaphore before anyone can use it.
template <typename Prepare>
APIRET create_semaphore(Kind kind, const char* name, Handle* semaphore, Prepare prepare) {
  if (semaphore == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kSemaphorePrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  if (!table) return ERROR_NOT_ENOUGH_MEMORY;
  if (table.find(*parsed) != 0) return ERROR_DUPLICATE_NAME;
  const Handle handle = table.next_handle();
  if (handle == 0) return ERROR_TOO_MANY_HANDLES;
  prepare(index_of(handle));
  table.create(handle, kind, *parsed);
  *semaphore = handle;
  return NO_ERROR;
}

// Posts an event, open in this process or not. False when it was posted already.
bool post_event(u32 index);

// Frees every mutex that the calling thread owns. Fit for a signal handler.
void abandon_mutexes();

}  // namespace cp
