// Queues are changed under the object table's lock. Their elements come from one store.

#include "cp/queues.h"

#include "arena.h"
#include "host/sync.h"
#include "host_process.h"
#include "object_table.h"
#include "semaphores.h"

namespace cp {
namespace {

constexpr std::string_view kPrefix = "\\QUEUES\\";
constexpr u32 kPriorities = 16;
constexpr u32 kMaxNodes = 140'000;
constexpr u32 kMaxLength = 100'000;  // so that one flooded queue leaves room for the others

// The number of a node; 0 is none.
using Link = u32;

struct Node {
  QueueElement element;
  u32 code;
  Link next;
};

// One list for each rank. Only `first` and the links count: the rest can be worked out from them.
struct Queue {
  Link first[kPriorities];
  Link last[kPriorities];
  u32 length;
  bool changing;  // still set when the changer died
  QueueOrder order;
  u32 last_code;
  HEV event;
  host::SharedSignal written;
};

// `unused` heads the list of nodes given back, and `highest` is the last number handed out for the
// first time. Numbers above it have never been in a list.
struct Store {
  Link unused;
  Link highest;
  Queue queues[kMaxObjects];
  Node nodes[kMaxNodes];
};

Store& store() { return table_in<Store>(Region::kQueues); }

Node& node(Link link) { return store().nodes[link]; }

// Nodes given back are used first. The head moves on before the caller gets the node, so a death
// after that loses one node but never leaves it in two lists. Growth starts at 1, which keeps 0
// free to mean none, and ends at kMaxNodes - 1.
Link take_node() {
  if (const Link link = store().unused) {
    store().unused = node(link).next;
    keep_order();
    return link;
  }
  return store().highest + 1 < kMaxNodes ? ++store().highest : 0;
}

void give_back(Link link) {
  keep_order();
  // The node has to lead to the rest of the list before it becomes the head, or a death in between
  // would cut off all the nodes behind it.
  node(link).next = store().unused;
  keep_order();
  store().unused = link;
}

void set_changing(Queue& queue, bool changing) {
  // Order is kept on both sides: the flag is set before any link changes, and cleared only after
  // all of them have.
  keep_order();
  queue.changing = changing;
  keep_order();
}

// The queue, mended if need be.
Queue& queue_at(u32 index) {
  Queue& queue = store().queues[index];
  if (!queue.changing) return queue;
  // Walks the links from `first` and rebuilds what a half-done change may have left wrong: the end
  // of each list and the length.
  queue.length = 0;
  for (u32 rank = 0; rank < kPriorities; ++rank) {
    queue.last[rank] = 0;
    for (Link link = queue.first[rank]; link != 0; link = node(link).next) {
      queue.last[rank] = link;
      ++queue.length;
    }
  }
  set_changing(queue, false);
  return queue;
}

// The pointer is good only as long as the caller holds the table.
Queue* open_queue(ObjectTable& table, HQUEUE handle) {
  const bool usable = is_open(handle, Kind::kQueue) && table.stands(handle, Kind::kQueue);
  return usable ? &queue_at(index_of(handle)) : nullptr;
}

// Gives the place where the link to the next node is kept, so that callers need no special case
// for the head of a list.
Link& link_behind(Queue& queue, u32 rank, Link previous) {
  return previous != 0 ? node(previous).next : queue.first[rank];
}

void append(Queue& queue, Link link, const QueueElement& element) {
  // Rank 0 is read first, so priority 15 goes to rank 0 and priority 0 to rank 15. In any other
  // order all elements share rank 0. A priority above 15 would wrap here; enter refuses it
  // beforehand.
  const u32 rank = queue.order == QUE_PRIORITY ? kPriorities - 1 - element.priority : 0;
  // Skips 0 when the count wraps, because select takes code 0 to mean the first element.
  if (++queue.last_code == 0) ++queue.last_code;
  // The node is complete before it is linked, so a mending walk never meets a half-written one.
  node(link) = {element, queue.last_code, 0};
  set_changing(queue, true);
  link_behind(queue, rank, queue.last[rank]) = link;
  queue.last[rank] = link;
  ++queue.length;
  set_changing(queue, false);
}

struct Place {
  u32 rank;
  Link previous;
  Link link;
};

// The node goes back to the store only once the queue is whole without it. A death before that
// loses the node, but nobody can be given one that is still linked.
void remove(Queue& queue, const Place& place) {
  set_changing(queue, true);
  link_behind(queue, place.rank, place.previous) = node(place.link).next;
  // When the only node of a rank goes, previous is 0 and the list becomes empty.
  if (queue.last[place.rank] == place.link) queue.last[place.rank] = place.previous;
  --queue.length;
  set_changing(queue, false);
  give_back(place.link);
}

enum class Access { kRead, kPeek };

// Finds the element that QueueRead::code stands for.
APIRET select(const Queue& queue, Access access, u32 code, Place* place) {
  // With codes 5, 6 and 7 queued, a read with code 5 finds 5 itself, while a peek with 5 finds 6,
  // even if that is in a later rank. A peek with 7 gives ERROR_QUE_EMPTY, as an element may still
  // follow; a code that is not there gives ERROR_QUE_ELEMENT_NOT_EXIST.
  bool take_next = code == 0;
  for (u32 rank = 0; rank < kPriorities; ++rank) {
    for (*place = {rank, 0, queue.first[rank]}; place->link != 0;
         *place = {rank, place->link, node(place->link).next}) {
      if (take_next) return NO_ERROR;
      take_next = node(place->link).code == code;
      if (take_next && access == Access::kRead) return NO_ERROR;
    }
  }
  return take_next ? ERROR_QUE_EMPTY : ERROR_QUE_ELEMENT_NOT_EXIST;
}

// One attempt under the lock, for the queue's creator only. The state of the signal is noted
// before the search, so that a write after the lock is released is not slept through.
APIRET try_fetch(HQUEUE handle, Access access, const QueueRead& how, Node* fetched, u32* seen) {
  ObjectTable table;
  Queue* queue = open_queue(table, handle);
  if (queue == nullptr) return ERROR_QUE_INVALID_HANDLE;
  if (table.creator(handle) != this_process()) return ERROR_QUE_PROC_NOT_OWNED;
  // Kept even if nothing is found, so that the next writer posts it.
  if (how.event != 0) queue->event = how.event;
  *seen = queue->written.state();
  Place place{};
  if (const APIRET error = select(*queue, access, how.code, &place)) return error;
  *fetched = node(place.link);
  if (access == Access::kRead) remove(*queue, place);
  return NO_ERROR;
}

APIRET fetch(HQUEUE handle, Access access, const QueueRead& how, QueueElement* element, u32* code) {
  if (element == nullptr || code == nullptr) return ERROR_INVALID_PARAMETER;
  // The lock is free while the reader sleeps. When the awaited writer has ended, the queue is
  // tried once more, since it may have written just before; only if that finds nothing is the pipe
  // called broken.
  for (bool writer_ended = false;;) {
    Node fetched{};
    u32 seen = 0;
    const APIRET result = try_fetch(handle, access, how, &fetched, &seen);
    if (result == NO_ERROR) {
      *element = fetched.element;
      *code = fetched.code;
    }
    if (result != ERROR_QUE_EMPTY || !how.wait) return result;
    if (writer_ended) return ERROR_BROKEN_PIPE;
    host::SharedSignal& written = store().queues[index_of(handle)].written;
    writer_ended = written.wait(seen, SEM_INDEFINITE_WAIT, how.writer) ==
                   host::SharedSignal::Woken::kProcessEnded;
  }
}

APIRET enter(HQUEUE handle, const QueueElement& element, HEV* event) {
  ObjectTable table;
  Queue* queue = open_queue(table, handle);
  if (queue == nullptr) return ERROR_QUE_INVALID_HANDLE;
  if (element.priority >= kPriorities) return ERROR_QUE_INVALID_PRIORITY;
  if (queue->length == kMaxLength) return ERROR_QUE_NO_MEMORY;
  Link link = take_node();
  if (link == 0) {
    // With the store used up, the dead are buried in the hope of getting nodes back. The handle is
    // checked again afterwards, and there is just one more attempt.
    table.bury_all_dead();
    if (!is_open(handle, Kind::kQueue)) return ERROR_QUE_INVALID_HANDLE;
    link = take_node();
  }
  if (link == 0) return ERROR_QUE_NO_MEMORY;
  append(*queue, link, element);
  *event = queue->event;
  return NO_ERROR;
}

}  // namespace

void discard_queue(u32 index) {
  Queue& queue = queue_at(index);
  // Code 0 selects the first element each time, until the queue is empty and its nodes are back in
  // the store. Sleeping readers are then woken to look at the handle again.
  for (Place place{}; select(queue, Access::kRead, 0, &place) == NO_ERROR;) remove(queue, place);
  queue.written.notify_all();
}

}  // namespace cp

using namespace cp;

APIRET DosCreateQueue(HQUEUE* queue, QueueOrder order, const char* name) {
  if (queue == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kPrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  if (!table) return ERROR_QUE_NO_MEMORY;
  if (table.find(*parsed) != 0) return ERROR_QUE_DUPLICATE;
  const Handle handle = table.next_handle();
  if (handle == 0) return ERROR_QUE_NO_MEMORY;
  Queue& fresh = queue_at(index_of(handle));
  // last_code is not reset, so the codes run on from the slot's earlier queue.
  fresh.order = order;
  fresh.event = 0;
  table.create(handle, Kind::kQueue, *parsed);
  *queue = handle;
  return NO_ERROR;
}

APIRET DosOpenQueue(PID* owner, HQUEUE* queue, const char* name) {
  if (queue == nullptr || name == nullptr) return ERROR_INVALID_PARAMETER;
  const std::optional<Name> parsed = parse_name(name, kPrefix);
  if (!parsed) return ERROR_INVALID_NAME;
  ObjectTable table;
  const Handle found = table ? table.find(*parsed) : 0;
  if (found == 0 || !table.open(found, Kind::kQueue)) return ERROR_QUE_NAME_NOT_EXIST;
  if (owner != nullptr) *owner = process_id(table.creator(found));
  *queue = found;
  return NO_ERROR;
}

APIRET DosCloseQueue(HQUEUE queue) {
  ObjectTable table;
  if (open_queue(table, queue) == nullptr) return ERROR_QUE_INVALID_HANDLE;
  table.close(queue);
  return NO_ERROR;
}

APIRET DosWriteQueue(HQUEUE queue, const QueueElement& element) {
  HEV event = 0;
  if (const APIRET error = enter(queue, element, &event)) return error;
  // Outside the lock, which the reader needs as soon as it wakes.
  store().queues[index_of(queue)].written.notify_all();
  // The event was noted under the lock and may be 0 or gone by now, so it is looked up before it
  // is posted.
  if (exists(event, Kind::kEvent)) post_event(index_of(event));
  return NO_ERROR;
}

APIRET DosReadQueue(HQUEUE queue, QueueElement* element, const QueueRead& how) {
  u32 code = 0;
  return fetch(queue, Access::kRead, how, element, &code);
}

APIRET DosPeekQueue(HQUEUE queue, QueueElement* element, u32* code, const QueueRead& how) {
  return fetch(queue, Access::kPeek, how, element, code);
}

APIRET DosQueryQueue(HQUEUE queue, u32* count) {
  if (count == nullptr) return ERROR_INVALID_PARAMETER;
  ObjectTable table;
  const Queue* open = open_queue(table, queue);
  if (open == nullptr) return ERROR_QUE_INVALID_HANDLE;
  *count = open->length;
  return NO_ERROR;
}

// The length is tested and the queue closed under one lock, so no element can slip in between.
bool cp::close_queue_if_empty(HQUEUE queue) {
  ObjectTable table;
  const Queue* open = open_queue(table, queue);
  if (open == nullptr || open->length != 0) return false;
  table.close(queue);
  return true;
}
