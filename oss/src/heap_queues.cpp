// Queues that lie wholly in the shared heap, as a chain of blocks.

#include <utility>

#include "messages.h"
#include "queue_handles.h"

using namespace oss;

namespace {

constexpr Module kModule("ossque.c");

OSS_RC log_failure(OSS_RC rc, const char* call, u32 line = __builtin_LINE()) {
  if (rc != OSS_RC_OK) oss_log_standard_error(kCallFailed, kModule.file(), line, rc, call);
  return rc;
}

// Makes an OSS call, and enters its failure in the error log with the call's text.
#define LOGGED(...) log_failure((__VA_ARGS__), #__VA_ARGS__)

// Holds a queue's lock. It keeps its own copy of the handle, which a destroyed queue has lost.
class QueueLock {
 public:
  explicit QueueLock(const qqueue_struct& queue) : qlock_(queue.qlock) {}
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
  ~QueueLock() { release(); }

  OSS_RC request() {
    const OSS_RC rc = LOGGED(oss_request_lock(qlock_, OSS_WAIT_FOREVER));
    held_ = rc == OSS_RC_OK;
    return rc;
  }

  OSS_RC release() {
    return std::exchange(held_, false) ? LOGGED(oss_release_lock(qlock_)) : OSS_RC_OK;
  }

  u32 handle() const { return qlock_; }

 private:
  u32 qlock_;
  bool held_ = false;
};

OSS_RC check_queue(const qqueue_struct* queue) {
  if (const OSS_RC rc = check_queue_handle(queue)) return rc;
  return queue->qlock != 0 ? OSS_RC_OK : OSS_RC_QUEUE_INVALID;
}

QueueBlock* next_block(const QueueBlock* block) {
  return static_cast<QueueBlock*>(block->back().data);
}

bool is_last_element(const qqelem* slot, const QueueBlock* block) {
  return slot + 1 == &block->back();
}

// Moves `base` on if `slot` has left it, and returns how many elements came before that slot.
u32 follow(SharedAddress<QueueBlock>& base, const qqelem* slot) {
  if (slot < base->data() || slot > &base->back()) base = next_block(base);
  return base->back().request + (slot - base->data());
}

// Brings the record in line with its head and tail. Whoever has just taken the lock does so too,
// because the last holder may have been killed before it could. False for a destroyed queue.
bool settle(qqueue_struct& queue) {
  if (queue.qlock == 0) return false;
  queue.count = follow(queue.tail_base, queue.tail) - follow(queue.head_base, queue.head);
  return true;
}

OSS_RC take_block(SharedAddress<QueueBlock>& base) {
  void* block = nullptr;
  const OSS_RC rc = LOGGED(odm_alloc_mem(&block, sizeof(QueueBlock), kModule.file(), __LINE__));
  base = static_cast<QueueBlock*>(block);
  return rc;
}

OSS_RC release_blocks(const qqueue_struct& queue) {
  FirstFailure failure;
  for (QueueBlock* block = queue.head_base; block != nullptr;) {
    QueueBlock* const next = block == queue.tail_base ? nullptr : next_block(block);
    failure.add(LOGGED(oss_release_mem(block)));
    block = next;
  }
  failure.add(LOGGED(oss_release_mem(queue.free_base)));
  return failure.rc();
}

// Does away with a queue whose blocks are gone. A handle of 0 was never created.
OSS_RC dispose(qqueue_struct* queue, u32 qlock) {
  FirstFailure failure;
  if (qlock != 0) failure.add(LOGGED(oss_destroy_lock(qlock)));
  if (queue->qsem != 0) failure.add(LOGGED(oss_destroy_sem(queue->qsem)));
  failure.add(LOGGED(oss_release_mem(queue)));
  return failure.rc();
}

OSS_RC furnish(qqueue_struct& queue) {
  u32 qlock = 0;
  if (const OSS_RC rc = LOGGED(oss_create_lock(&qlock, 0))) return rc;
  queue.qlock = qlock;
  if (const OSS_RC rc = LOGGED(oss_create_sem(&queue.qsem, 0))) return rc;
  if (const OSS_RC rc = take_block(queue.free_base)) return rc;
  if (const OSS_RC rc = take_block(queue.head_base)) return rc;
  queue.head_base->back() = {};
  queue.tail_base = queue.head_base.get();
  queue.head = queue.head_base->data();
  queue.tail = queue.tail_base->data();
  return OSS_RC_OK;
}

OSS_RC push(qqueue_struct& queue, const qqelem& element) {
  const bool fills_block = is_last_element(queue.tail, queue.tail_base);
  // The one step that can fail comes before anything is changed.
  if (fills_block && queue.free_base == nullptr) {
    if (const OSS_RC rc = take_block(queue.free_base)) return rc;
  }
  *queue.tail = element;
  if (fills_block) {
    QueueBlock* const spare = queue.free_base;
    queue.free_base = nullptr;
    spare->back().request = queue.tail_base->back().request + spare->size() - 1;
    queue.tail_base->back().data = spare;
  }
  queue.tail = fills_block ? next_block(queue.tail_base)->data() : queue.tail + 1;
  settle(queue);
  return OSS_RC_OK;
}

OSS_RC pop(qqueue_struct& queue) {
  QueueBlock* const block = queue.head_base;
  const bool empties_block = is_last_element(queue.head, block);
  queue.head = empties_block ? next_block(block)->data() : queue.head + 1;
  settle(queue);
  if (!empties_block) return OSS_RC_OK;
  QueueBlock* const old_spare = queue.free_base;
  queue.free_base = block;
  return LOGGED(oss_release_mem(old_spare));
}

// Waits, with the lock given up meanwhile, until `qsem` is cleared. That need not mean an element:
// the write may have failed. What remains of a queue that is destroyed meanwhile goes here.
OSS_RC await_writer(qqueue_struct* queue, QueueLock& lock) {
  if (const OSS_RC rc = LOGGED(oss_set_sem(queue->qsem))) return rc;
  queue->waiting = 1;
  lock.release();
  FirstFailure failure;
  failure.add(LOGGED(oss_wait_sem(queue->qsem, OSS_WAIT_FOREVER)));
  failure.add(lock.request());
  queue->waiting = 0;
  if (settle(*queue)) return failure.rc();

  lock.release();
  dispose(queue, lock.handle());
  return OSS_RC_QUEUE_INVALID;
}

}  // namespace

OSS_RC oss_create_queue(qqueue_struct** out) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  qqueue_struct* queue = nullptr;
  if (const OSS_RC rc = LOGGED(new_in_heap(&queue, kModule.file()))) return rc;
  if (const OSS_RC rc = furnish(*queue)) {
    release_blocks(*queue);
    dispose(queue, queue->qlock);
    return rc;
  }
  *out = queue;
  return OSS_RC_OK;
}

OSS_RC oss_write_queue(qqueue_struct* queue, u32 request, u32 size, void* data) {
  if (const OSS_RC rc = check_queue(queue)) return kModule.report(rc);
  QueueLock lock(*queue);
  if (lock.request() != OSS_RC_OK || !settle(*queue)) return OSS_RC_QUEUE_INVALID;
  // The reader is woken first, so that a write which fails has added nothing. It looks at the queue
  // only once it has the lock.
  if (queue->waiting != 0) {
    if (const OSS_RC rc = LOGGED(oss_clear_sem(queue->qsem))) return rc;
  }
  if (const OSS_RC rc = push(*queue, {request, size, data})) return rc;
  return lock.release();
}

OSS_RC oss_read_queue(qqueue_struct* queue, u32* request, u32* size, void** data, u32* /*priority*/,
                      u32* /*element*/, u32 flags) {
  if (request == nullptr || size == nullptr || data == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  if (const OSS_RC rc = check_queue(queue)) return kModule.report(rc);
  QueueLock lock(*queue);
  if (const OSS_RC rc = lock.request()) return rc;
  if (!settle(*queue)) return OSS_RC_QUEUE_INVALID;
  while (queue->count == 0) {
    if ((flags & OSS_QUEUE_NO_WAIT) != 0) return OSS_RC_QUEUE_EMPTY;
    if (const OSS_RC rc = await_writer(queue, lock)) return rc;
  }

  *request = queue->head->request;
  *size = queue->head->size;
  *data = queue->head->data;
  if ((flags & OSS_QUEUE_REMOVE) != 0) {
    if (const OSS_RC rc = pop(*queue)) return rc;
  }
  return lock.release();
}

OSS_RC oss_query_queue(qqueue_struct* queue, u32* count) {
  if (count == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  if (const OSS_RC rc = check_queue(queue)) return kModule.report(rc);
  *count = queue->count;
  return OSS_RC_OK;
}

OSS_RC oss_destroy_queue(qqueue_struct* queue) {
  if (const OSS_RC rc = check_queue(queue)) return kModule.report(rc);
  QueueLock lock(*queue);
  FirstFailure failure;
  failure.add(lock.request());
  if (!settle(*queue)) return OSS_RC_QUEUE_INVALID;

  // The reader is woken first, or a kill could leave it waiting on a queue that nobody can reach.
  const bool reader_waits = queue->waiting != 0;
  if (reader_waits) failure.add(LOGGED(oss_clear_sem(queue->qsem)));
  queue->qlock = 0;
  failure.add(release_blocks(*queue));
  failure.add(lock.release());
  if (!reader_waits) failure.add(dispose(queue, lock.handle()));
  return failure.rc();
}
