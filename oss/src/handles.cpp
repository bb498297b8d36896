/*
 * Opens semaphores whose handles come from another process, and keeps a ring of retired handles in
 * the shared data. open_mutex and open_event refuse whatever is_retired still finds there, and
 * then make no system call.
 */
#include "handles.h"

#include <algorithm>

#include "library_data.h"

namespace oss {
namespace {

bool is_retired(u32 handle) {
  const auto& ring = shared().destroyed_handles;
  return std::find(ring.begin(), ring.end(), handle) != ring.end();
}

}  // namespace

CallResult open_mutex(HMTX mutex) {
  if (is_retired(mutex)) return {ERROR_INVALID_HANDLE, "DosOpenMutexSem(mutex)"};
  return SYS(DosOpenMutexSem(mutex));
}

CallResult open_event(HEV event) {
  if (is_retired(event)) return {ERROR_INVALID_HANDLE, "DosOpenEventSem(nullptr, &event)"};
  return SYS(DosOpenEventSem(nullptr, &event));
}

void retire_handle(u32 handle) {
  auto& ring = shared().destroyed_handles;
  // Once the ring is full, the new handle overwrites the oldest, which can then be opened again.
  ring[shared().destroyed_count++ % ring.size()] = handle;
}

CallResult create_mutex(std::atomic<HMTX>& handle) {
  HMTX mutex = 0;
  const CallResult result = SYS(DosCreateMutexSem(nullptr, &mutex, false));
  handle = mutex;
  return result;
}

}  // namespace oss
