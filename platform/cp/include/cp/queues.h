// Named queues. Any process writes and queries; only the creator reads and peeks
// (ERROR_QUE_PROC_NOT_OWNED), and the queue and its name go when the creator closes it or ends.
// Handles are as those of semaphores, but an unopened or stale one gives ERROR_QUE_INVALID_HANDLE.
#pragma once

#include "cp/errors.h"
#include "cp/processes.h"
#include "cp/semaphores.h"

using HQUEUE = u32;

enum QueueOrder : u32 { QUE_FIFO, QUE_PRIORITY };

// The queue carries the address of the data, not a copy.
struct QueueElement {
  u32 request = 0;
  u32 size = 0;
  void* data = nullptr;
  u32 priority = 0;  // 0 to 15, the highest first
};

// Which element a read or a peek takes, and what it does when there is none.
struct QueueRead {
  u32 code = 0;      // 0 is the first; else a code from a peek: read takes that, peek the next
  bool wait = true;  // else ERROR_QUE_EMPTY
  HEV event = 0;     // from now on posted by every write
  cp::ProcessKey writer = cp::kNoProcess;  // a wait ends in ERROR_BROKEN_PIPE once it has ended
};

// `name` is of the form \QUEUES\.... A name that is taken: ERROR_QUE_DUPLICATE.
APIRET DosCreateQueue(HQUEUE* queue, QueueOrder order, const char* name);
// ERROR_QUE_NAME_NOT_EXIST when there is none. `owner` may be null.
APIRET DosOpenQueue(PID* owner, HQUEUE* queue, const char* name);
APIRET DosCloseQueue(HQUEUE queue);

APIRET DosWriteQueue(HQUEUE queue, const QueueElement& element);
APIRET DosReadQueue(HQUEUE queue, QueueElement* element, const QueueRead& how = {});
APIRET DosPeekQueue(HQUEUE queue, QueueElement* element, u32* code, const QueueRead& how = {});
APIRET DosQueryQueue(HQUEUE queue, u32* count);

namespace cp {

// Closes the queue unless an element waits in it, in one step. For its creator this settles that
// every element written to it has been read: a later write finds the queue gone. False when the
// queue stays open.
bool close_queue_if_empty(HQUEUE queue);

}  // namespace cp
