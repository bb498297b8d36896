// System queues and heap queues.

#include <future>
#include <list>
#include <thread>

#include "lists.h"
#include "oss_test.h"
#include "queue_handles.h"

using support::Process;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Tests both kinds of queue: system queues, which order by priority and are listed in shared data
// with a use count, and heap queues, which keep their elements in heap blocks. The take()
// overloads turn a read of either kind into a Taken that matchers can compare. Each fixture
// attaches first and then creates a queue, and several tests look straight into the shared records
// to see what the calls left there. Other processes and threads are brought to a known point, by
// messages or by polling, before the state is checked.
constexpr u32 kTakeNow = OSS_QUEUE_REMOVE | OSS_QUEUE_NO_WAIT;

// The return code and all outputs of one read.
struct Taken {
  OSS_RC rc;
  u32 request, size;
  void* data;
  u32 priority, element;
};

// The element goes in as well as out: 0 starts at the front, and the element of an earlier peek
// continues from there.
Taken take(squeue_handle* queue, u32 flags, u32 element = 0) {
  Taken t{.element = element};
  t.rc = oss_read_squeue(queue, &t.request, &t.size, &t.data, &t.priority, &t.element, flags);
  return t;
}

// Heap queues are read here without priority and element, so both stay 0 in the result.
Taken take(qqueue_struct* queue, u32 flags) {
  Taken t{};
  t.rc = oss_read_queue(queue, &t.request, &t.size, &t.data, nullptr, nullptr, flags);
  return t;
}

class SystemQueue : public Attached {
 protected:
  void SetUp() override {
    Attached::SetUp();
    ASSERT_OK(oss_create_squeue(&queue_));
  }

  // The use count of each listed queue.
  static std::vector<u32> use_counts() {
    // Walks the list without a lock, so call it only while no other process is changing the list.
    std::vector<u32> counts;
    for (const oss::queue_ds* record = lists()->queues.first; record; record = record->next) {
      counts.push_back(record->use_count);
    }
    return counts;
  }

  static const oss::OSS_lists_ds* lists() {
    return cp::shared_data<oss::SharedData>("KVXOSS")->p_OSS_lists;
  }

  squeue_handle* queue_ = nullptr;
};

TEST_F(SystemQueue, GivesTheHighestPriorityFirstAndPeeksOnwards) {
  EXPECT_EQ(take(queue_, kTakeNow).rc, OSS_RC_QUEUE_EMPTY);
  u32 request = 0;
  // Requests 1, 2 and 3 get priorities 3, 9 and 3, so the order is 2, 1, 3: equal priorities keep
  // the order of writing.
  for (const u32 priority : {3, 9, 3}) {
    EXPECT_OK(oss_write_squeue(queue_, ++request, 5, this, priority));
  }
  EXPECT_EQ(oss_write_squeue(queue_, 0, 0, nullptr, 16), OSS_RC_INVALID_PARAMETER);
  // Passes at once, because the semaphore is clear while elements are waiting.
  EXPECT_OK(oss_wait_sem(queue_->hev, 0));

  const Taken first = take(queue_, 0);
  EXPECT_THAT(first, testing::FieldsAre(OSS_RC_OK, 2, 5, this, 9, testing::Ne(0)));
  const Taken second = take(queue_, 0, first.element);
  // When removing, the element named is itself the one taken, not the one after it. Naming it
  // again finds nothing.
  EXPECT_EQ(take(queue_, kTakeNow, second.element).request, 1);
  EXPECT_EQ(take(queue_, kTakeNow, second.element).rc, OSS_RC_QUEUE_NO_ELEMENT);

  u32 count = 0;
  EXPECT_OK(oss_query_squeue(queue_, &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(take(queue_, kTakeNow).request, 2);
  EXPECT_EQ(take(queue_, kTakeNow).request, 3);
}

// Runs in a process of its own. The address received is usable as it is, since the heap lies at
// the same place in each process. Writing makes this process a user of the queue, but reading is
// refused because it is not the creator.
PIECE(uses_a_queue) {
  ASSERT_OK(oss_init());
  auto* queue = parent.receive_address<squeue_handle>();
  EXPECT_OK(oss_write_squeue(queue, 1, 0, nullptr, 0));
  EXPECT_EQ(take(queue, kTakeNow).rc, OSS_RC_GENERAL_FAILURE);
  parent.send();
  parent.receive();
  EXPECT_EQ(oss_write_squeue(queue, 1, 0, nullptr, 0), OSS_RC_GENERAL_FAILURE);
  EXPECT_OK(oss_destroy_squeue(queue));
}

TEST_F(SystemQueue, StaysListedUntilItsLastUserHasDestroyedIt) {
  EXPECT_STREQ(lists()->queues.first->psz_name, R"(\QUEUES\KVX\1)");
  Process user(uses_a_queue);
  user.send(queue_);
  user.receive();
  // The creator and the process that wrote; that process is now blocked in receive(), so the count
  // holds still.
  EXPECT_THAT(use_counts(), ElementsAre(2));
  EXPECT_OK(oss_destroy_squeue(queue_));
  // A second destroy by the same process must not take away the other user's count, which stays at
  // 1.
  EXPECT_EQ(oss_destroy_squeue(queue_), OSS_RC_QUEUE_INVALID);
  EXPECT_THAT(use_counts(), ElementsAre(1));
  user.send();
  EXPECT_EQ(user.wait(), 0);

  EXPECT_THAT(use_counts(), ElementsAre());
  EXPECT_EQ(oss_write_squeue(queue_, 1, 0, nullptr, 0), OSS_RC_QUEUE_INVALID);
  EXPECT_THAT(error_file(), HasSubstr("The OS/2 error code is: 330."));
}

PIECE(churns_queues) {
  ASSERT_OK(oss_init());
  auto* common = parent.receive_address<squeue_handle>();
  for (int round = 0; round < 1000; ++round) {
    squeue_handle* own = nullptr;
    u32 count = 0;
    ASSERT_OK(oss_create_squeue(&own));
    // The query makes this process a user of the common queue, and the destroy after it gives that
    // use back. The creator's own use keeps the queue alive throughout.
    ASSERT_OK(oss_query_squeue(common, &count));
    ASSERT_OK(oss_destroy_squeue(common));
    ASSERT_OK(oss_destroy_squeue(own));
  }
}

TEST_F(SystemQueue, ListSurvivesConcurrentChanges) {
  std::list<Process> others;
  for (int i = 0; i < 4; ++i) others.emplace_back(churns_queues).send(queue_);
  for (Process& other : others) EXPECT_EQ(other.wait(), 0);
  // Only the common queue is left, with its creator as the one user.
  EXPECT_THAT(use_counts(), ElementsAre(1));
}

class HeapQueue : public Attached {
 protected:
  void SetUp() override {
    Attached::SetUp();
    ASSERT_OK(oss_create_queue(&queue_));
  }

  OSS_RC put(u32 request) { return oss_write_queue(queue_, request, 5, this); }

  // Returns only once the reader is counted as waiting, so that what the test does next meets a
  // blocked reader and not one still on its way.
  std::future<Taken> waiting_reader() {
    auto reader = std::async(std::launch::async, [this] { return take(queue_, OSS_QUEUE_REMOVE); });
    EXPECT_TRUE(support::eventually([this] { return queue_->waiting == 1; }));
    return reader;
  }

  qqueue_struct* queue_ = nullptr;
};

TEST_F(HeapQueue, KeepsOrderAcrossBlocksAndGivesThemAllBack) {
  // The queue from SetUp goes first, so that the room is measured without any queue. The same
  // number of blocks must fit again at the end.
  EXPECT_OK(oss_destroy_queue(queue_));
  const std::vector<void*> room = exhaust_heap();
  for (void* block : room) oss_release_mem(block);

  ASSERT_OK(oss_create_queue(&queue_));
  EXPECT_EQ(take(queue_, kTakeNow).rc, OSS_RC_QUEUE_EMPTY);
  for (u32 request = 1; request <= 50; ++request) EXPECT_OK(put(request));
  EXPECT_THAT(take(queue_, 0), testing::FieldsAre(OSS_RC_OK, 1, 5, this, 0, 0));
  for (u32 request = 1; request <= 30; ++request) {
    EXPECT_EQ(take(queue_, kTakeNow).request, request);
  }
  u32 count = 0;
  EXPECT_OK(oss_query_queue(queue_, &count));
  EXPECT_EQ(count, 20);

  // 50 written less 30 taken leaves 20 elements, whose blocks the destroy has to free as well.
  EXPECT_OK(oss_destroy_queue(queue_));
  EXPECT_THAT((std::vector{put(1), take(queue_, 0).rc, oss_query_queue(queue_, &count),
                           oss_destroy_queue(queue_)}),
              testing::Each(OSS_RC_QUEUE_INVALID));
  EXPECT_EQ(exhaust_heap().size(), room.size());
}

TEST_F(HeapQueue, FailedWriteLeavesTheQueueAsItWasAndUnlocked) {
  const std::vector<void*> blocks = exhaust_heap();
  // With the heap full, 13 elements fit into the room the queue already has; the next one needs a
  // new block.
  for (u32 request = 1; request <= 13; ++request) EXPECT_OK(put(request));
  EXPECT_EQ(put(99), OSS_RC_NO_MEMORY);
  EXPECT_THAT(error_file(), testing::ContainsRegex("KVX1050:  odm_alloc_mem.*0x005001"));

  oss_release_mem(blocks.front());
  // Written from another thread because locks nest: this thread would get through even if the
  // failed write had kept the lock, while another would hang.
  EXPECT_OK(std::async(std::launch::async, [this] { return put(14); }).get());
  for (u32 request = 1; request <= 14; ++request) {
    EXPECT_EQ(take(queue_, kTakeNow).request, request);
  }
  EXPECT_EQ(take(queue_, kTakeNow).rc, OSS_RC_QUEUE_EMPTY);
}

TEST_F(HeapQueue, ChangesCutShortByAKillAreFinishedByTheNextUser) {
  // Of each change only the store to the tail or the head is left.
  const auto cut_short = [this](auto& base, auto change) {
    oss::QueueBlock* const old_base = base;
    const u32 old_count = queue_->count;
    change();
    base = old_base;
    queue_->count = old_count;
    // A block the change has set aside for reuse is in use again once the pointer is put back, so
    // it must not be listed as free too.
    if (queue_->free_base == old_base) queue_->free_base = nullptr;
  };
  // Twenty rounds go beyond the 13 elements a new queue has room for. Each round cuts short one
  // write and one removal, and the following read must see the true state.
  for (u32 request = 1; request <= 20; ++request) {
    cut_short(queue_->tail_base, [&] { EXPECT_OK(put(request)); });
    EXPECT_EQ(take(queue_, OSS_QUEUE_NO_WAIT).request, request);
    cut_short(queue_->head_base, [&] { EXPECT_EQ(take(queue_, kTakeNow).request, request); });
    ASSERT_EQ(take(queue_, kTakeNow).rc, OSS_RC_QUEUE_EMPTY);
  }
}

TEST_F(HeapQueue, ReaderWokenForNothingWaitsAgain) {
  std::future<Taken> reader = waiting_reader();
  EXPECT_OK(oss_clear_sem(queue_->qsem));
  // The semaphore being set again shows that the reader woke, found nothing and went back to
  // waiting.
  EXPECT_TRUE(support::eventually([this] { return oss_wait_sem(queue_->qsem, 0) != OSS_RC_OK; }));
  EXPECT_OK(put(42));
  EXPECT_EQ(reader.get().request, 42);
}

TEST_F(HeapQueue, DestroyingReleasesTheReaderWhoClearsUp) {
  // Copied now, since the queue's memory is gone once the reader has cleared up.
  const u32 sem = queue_->qsem;
  std::future<Taken> reader = waiting_reader();
  EXPECT_OK(oss_destroy_queue(queue_));
  EXPECT_EQ(reader.get().rc, OSS_RC_QUEUE_INVALID);
  // Checked after get(): the reader, as the last one using the queue, has by then removed the
  // semaphore and the memory.
  EXPECT_EQ(oss_wait_sem(sem, 0), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(oss_register_mem(queue_, 1), OSS_RC_INVALID_PARAMETER);
  EXPECT_EQ(error_file(), "");
}

}  // namespace
