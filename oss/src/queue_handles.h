// The records in the shared heap to which queue handles point.
#pragma once

#include <array>
#include <atomic>

#include "cp/queues.h"
#include "failures.h"
#include "heap.h"
#include "library_data.h"

struct squeue_handle {
  HQUEUE hqueue;
  HEV hev;  // posted by every write, once the creator has tried to read
};
static_assert(sizeof(squeue_handle) == 8);

namespace oss {

// The data is pointer-wide, so that the threads of one process can pass private memory.
struct qqelem {
  u32 request;
  u32 size;
  void* data;
};

// A block's last slot holds no element. Its data is the next block, and its request tells how many
// elements the queue had taken before this block's first.
using QueueBlock = std::array<qqelem, 8>;

// What is wrong with a handle of either kind, if anything.
template <typename Queue>
OSS_RC check_queue_handle(const Queue* queue) {
  if (queue == nullptr) return OSS_RC_INVALID_PARAMETER;
  if (!process.attached()) return kNotAttached;
  return is_live_block(queue, sizeof(Queue)) ? OSS_RC_OK : OSS_RC_QUEUE_INVALID;
}

}  // namespace oss

// Changed only under `qlock`. A write takes effect with one store to `tail` and a removal with one
// to `head`; the count and the two bases follow from those.
struct qqueue_struct {
  std::atomic<u32> waiting;  // 1 while the reader waits for `qsem`
  std::atomic<u32> qlock;    // 0 once the queue is destroyed
  u32 qsem;
  std::atomic<u32> count;
  oss::SharedAddress<oss::QueueBlock> head_base;
  oss::SharedAddress<oss::qqelem> head;  // the next slot to read
  oss::SharedAddress<oss::QueueBlock> tail_base;
  oss::SharedAddress<oss::qqelem> tail;           // the next slot to write
  oss::SharedAddress<oss::QueueBlock> free_base;  // a spare block, or null
};
static_assert(sizeof(qqueue_struct) == 36);
