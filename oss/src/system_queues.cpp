// The system's named priority queues, behind handles that are valid in every process.

#include <set>

#include "handles.h"
#include "lists.h"
#include "pools.h"
#include "queue_handles.h"
#include "queue_names.h"

using namespace oss;

namespace {

constexpr Module kModule("ossque.c");

SharedList<queue_ds>& listed_queues() { return shared().p_OSS_lists->queues; }

// The queues of other processes among whose users this one is counted. Under hmtxQueueName.
std::set<HQUEUE>& reopened_queues() {
  static auto& queues = *new std::set<HQUEUE>;
  return queues;
}

queue_ds* find_record(const squeue_handle* queue) {
  return listed_queues().find([=](const queue_ds& record) { return record.handle == queue; });
}

CallResult enlist(squeue_handle* queue, const std::string& name) {
  void* const pool = process.p_OSS_lists_base;
  const MutexLock lock(shared().hmtxQueueName);
  if (!lock.held()) return lock.result();

  queue_ds* record = nullptr;
  char* psz_name = nullptr;
  if (const CallResult taken = new_in_pool(pool, &record); taken.failed()) return taken;
  if (const CallResult copied = copy_to_pool(pool, name, &psz_name); copied.failed()) {
    DosSubFreeMem(pool, record, sizeof *record);
    return copied;
  }
  record->handle = queue;
  record->use_count = 1;
  record->psz_name = psz_name;
  // The first queue takes the place of the list's blank record.
  if (listed_queues().last == nullptr) listed_queues().clear();
  listed_queues().append(record);
  return {};
}

CallResult create_queue(squeue_handle* queue) {
  u32 number = 0;
  if (const CallResult taken = take_queue_number(&number); taken.failed()) return taken;
  const std::string name = queue_name(number);
  const std::string event_name = queue_event_name(number);

  CallResult result = SYS(DosCreateQueue(&queue->hqueue, QUE_PRIORITY, name.c_str()));
  if (!result.failed()) result = SYS(DosCreateEventSem(event_name.c_str(), &queue->hev, false));
  if (!result.failed()) result = enlist(queue, name);
  if (result.failed()) {
    DosCloseEventSem(queue->hev);
    DosCloseQueue(queue->hqueue);
  }
  return result;
}

// Opens the queue by its name and counts this process among its users.
OSS_RC reopen(squeue_handle* queue) {
  const MutexLock lock(shared().hmtxQueueName);
  if (!lock.held()) return kModule.map(lock.result());
  queue_ds* const record = find_record(queue);
  if (record == nullptr) return OSS_RC_QUEUE_INVALID;
  HQUEUE hqueue = 0;
  if (const OSS_RC rc = kModule.map(SYS(DosOpenQueue(nullptr, &hqueue, record->psz_name)))) {
    return rc;
  }
  if (!reopened_queues().insert(hqueue).second) return OSS_RC_OK;  // another thread was quicker
  ++record->use_count;
  return oss_register_mem(queue, 1);
}

// Makes a call on a queue on behalf of `function`, reopening the queue if need be.
template <typename Call>
OSS_RC operate(squeue_handle* queue, Call call, const char* function = __builtin_FUNCTION(),
               u32 line = __builtin_LINE()) {
  if (const OSS_RC rc = check_queue_handle(queue)) return kModule.report(rc, function, line);
  CallResult result = call();
  if (result.code == ERROR_QUE_INVALID_HANDLE) {
    if (const OSS_RC rc = reopen(queue)) return kModule.report(rc, function, line);
    result = call();
  }
  return kModule.check(result, function, line);
}

OSS_RC oqu_destroy_queue(queue_ds* record) {
  void* const pool = process.p_OSS_lists_base;
  listed_queues().remove(record);
  if (const OSS_RC rc = kModule.check(free_text(pool, record->psz_name))) return rc;
  return kModule.check(SYS(DosSubFreeMem(pool, record, sizeof *record)));
}

}  // namespace

OSS_RC oss_create_squeue(squeue_handle** out) {
  if (out == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  squeue_handle* queue = nullptr;
  if (const OSS_RC rc = new_in_heap(&queue, kModule.file())) return kModule.report(rc);
  if (const OSS_RC rc = kModule.check(create_queue(queue))) {
    oss_release_mem(queue);
    return rc;
  }
  *out = queue;
  return OSS_RC_OK;
}

OSS_RC oss_write_squeue(squeue_handle* queue, u32 request, u32 size, void* data, u32 priority) {
  const QueueElement element{request, size, data, priority};
  return operate(queue, [&] { return SYS(DosWriteQueue(queue->hqueue, element)); });
}

OSS_RC oss_read_squeue(squeue_handle* queue, u32* request, u32* size, void** data, u32* priority,
                       u32* element, u32 flags) {
  if (request == nullptr || size == nullptr || data == nullptr || priority == nullptr ||
      element == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  QueueElement found;
  const OSS_RC rc = operate(queue, [&] {
    const QueueRead how{*element, (flags & OSS_QUEUE_NO_WAIT) == 0, queue->hev};
    return (flags & OSS_QUEUE_REMOVE) != 0 ? SYS(DosReadQueue(queue->hqueue, &found, how))
                                           : SYS(DosPeekQueue(queue->hqueue, &found, element, how));
  });
  if (rc != OSS_RC_OK) return rc;
  *request = found.request;
  *size = found.size;
  *data = found.data;
  *priority = found.priority;
  return OSS_RC_OK;
}

OSS_RC oss_query_squeue(squeue_handle* queue, u32* count) {
  if (count == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return operate(queue, [=] { return SYS(DosQueryQueue(queue->hqueue, count)); });
}

OSS_RC oss_destroy_squeue(squeue_handle* queue) {
  if (const OSS_RC rc = check_queue_handle(queue)) return kModule.report(rc);
  const MutexLock lock(shared().hmtxQueueName);
  if (!lock.held()) return kModule.check(lock.result());

  // A user counts itself out even when the creator has deleted the queue before.
  const bool was_reopened = reopened_queues().erase(queue->hqueue) != 0;
  const CallResult closed = SYS(DosCloseQueue(queue->hqueue));
  if (closed.failed() && !was_reopened) return kModule.check(closed);
  DosCloseEventSem(queue->hev);
  queue_ds* const record = find_record(queue);
  if (record == nullptr) return kModule.report(OSS_RC_QUEUE_INVALID);
  if (--record->use_count == 0) {
    if (const OSS_RC rc = oqu_destroy_queue(record)) return kModule.report(rc);
  }
  return kModule.report(oss_release_mem(queue));
}
