/*
 * Checks the order, peeking, ownership and lifetime of queues through one queue name. Mostly the
 * test process creates and reads the queue while child processes open it by name and write; in one
 * test a child owns it. The name serves one queue at a time, so a queue must be closed, or its
 * owner gone, before the name can be created again.
 */
#include <gmock/gmock.h>

#include <list>

#include "cp/queues.h"
#include "support/process.h"
#include "thread_states.h"

namespace {

using testing::ElementsAre;

constexpr const char* kName = "\\QUEUES\\TEST";

HQUEUE new_queue(QueueOrder order, std::initializer_list<u32> priorities = {}) {
  HQUEUE queue = 0;
  EXPECT_EQ(DosCreateQueue(&queue, order, kName), NO_ERROR);
  u32 request = 0;
  for (const u32 priority : priorities) {
    EXPECT_EQ(DosWriteQueue(queue, {.request = ++request, .priority = priority}), NO_ERROR);
  }
  return queue;
}

HQUEUE opened_queue() {
  HQUEUE queue = 0;
  EXPECT_EQ(DosOpenQueue(nullptr, &queue, kName), NO_ERROR);
  return queue;
}

std::vector<u32> drain(HQUEUE queue) {
  std::vector<u32> requests;
  for (QueueElement element; DosReadQueue(queue, &element, {.wait = false}) == NO_ERROR;) {
    requests.push_back(element.request);
  }
  return requests;
}

TEST(Queues, KeepTheirOrder) {
  const HQUEUE fifo = new_queue(QUE_FIFO, {3, 9, 3, 0, 15});
  EXPECT_THAT(drain(fifo), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(DosWriteQueue(fifo, {.priority = 16}), ERROR_QUE_INVALID_PRIORITY);
  EXPECT_EQ(DosWriteQueue(fifo, {.request = 99}), NO_ERROR);
  // Closing succeeds though request 99 is still queued, and frees the name for the next line.
  // There priority 15 comes first, then 9, then the two 3s in the order of writing, then 0:
  // requests 5, 2, 1, 3, 4.
  EXPECT_EQ(DosCloseQueue(fifo), NO_ERROR);
  EXPECT_THAT(drain(new_queue(QUE_PRIORITY, {3, 9, 3, 0, 15})), ElementsAre(5, 2, 1, 3, 4));
}

TEST(Queues, PeekWalksAndReadPicks) {
  const HQUEUE queue = new_queue(QUE_PRIORITY, {3, 9, 3});
  QueueElement element;
  u32 code = 0;
  for (const u32 expected : {2, 1, 3}) {
    // Code 0 starts at the head; each peek stores the code of what it found, and passing that back
    // moves one element on.
    ASSERT_EQ(DosPeekQueue(queue, &element, &code, {.code = code}), NO_ERROR);
    EXPECT_EQ(element.request, expected);
  }
  EXPECT_EQ(DosPeekQueue(queue, &element, &code, {.code = code, .wait = false}), ERROR_QUE_EMPTY);
  // The failed peek has to leave the code at request 3, which this read removes.
  EXPECT_EQ(DosReadQueue(queue, &element, {.code = code}), NO_ERROR);
  EXPECT_EQ(DosReadQueue(queue, &element, {.code = code}), ERROR_QUE_ELEMENT_NOT_EXIST);
  EXPECT_EQ(DosWriteQueue(queue, {.request = 4, .priority = 3}), NO_ERROR);
  EXPECT_THAT(drain(queue), ElementsAre(2, 1, 4));
}

PIECE(writes_once) {
  QueueElement element;
  // The handle is of no use here until this process has opened the queue itself.
  EXPECT_EQ(DosWriteQueue(parent.receive(), {}), ERROR_QUE_INVALID_HANDLE);
  const HQUEUE queue = opened_queue();
  EXPECT_EQ(DosReadQueue(queue, &element), ERROR_QUE_PROC_NOT_OWNED);
  EXPECT_EQ(DosWriteQueue(queue, {.request = 7}), NO_ERROR);
}

TEST(Queues, AWriterPostsTheReadersEventAndItsLastWordIsRead) {
  const HQUEUE queue = new_queue(QUE_FIFO);
  HEV event = 0;
  QueueElement element;
  ASSERT_EQ(DosCreateEventSem(nullptr, &event, false), NO_ERROR);
  // This read leaves its event with the queue, and the next write posts it.
  EXPECT_EQ(DosReadQueue(queue, &element, {.wait = false, .event = event}), ERROR_QUE_EMPTY);

  support::Process writer(writes_once);
  const QueueRead from_writer{.writer = cp::process_key(writer.pid())};
  writer.send(queue);
  EXPECT_EQ(DosWaitEventSem(event, SEM_INDEFINITE_WAIT), NO_ERROR);
  EXPECT_EQ(DosReadQueue(queue, &element, from_writer), NO_ERROR);
  // The writer may be dead by now, yet request 7 was still delivered; with nothing more to come
  // from it, the read fails instead of waiting.
  EXPECT_EQ(DosReadQueue(queue, &element, from_writer), ERROR_BROKEN_PIPE);
  EXPECT_EQ(writer.wait(), 0);
}

PIECE(owns_queue) {
  parent.send(new_queue(QUE_FIFO));
  parent.receive();
}

TEST(Queues, GoWithTheirOwner) {
  support::Process owner(owns_queue);
  const HQUEUE expected = owner.receive();
  HQUEUE queue = 0;
  PID owner_id = 0;
  EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, kName), ERROR_QUE_DUPLICATE);
  ASSERT_EQ(DosOpenQueue(&owner_id, &queue, kName), NO_ERROR);
  EXPECT_EQ(queue, expected);
  EXPECT_EQ(owner_id, owner.pid());

  owner.kill();
  EXPECT_EQ(DosWriteQueue(queue, {}), ERROR_QUE_INVALID_HANDLE);
  EXPECT_EQ(DosOpenQueue(nullptr, &queue, kName), ERROR_QUE_NAME_NOT_EXIST);
}

// Opens the queue, then writes each request that it is told.
PIECE(writes_when_told) {
  const HQUEUE queue = opened_queue();
  for (;;) parent.send(DosWriteQueue(queue, {.request = static_cast<u32>(parent.receive())}));
}

TEST(Queues, CloseIfEmptyLosesNoElement) {
  const HQUEUE queue = new_queue(QUE_FIFO);
  support::Process writer(writes_when_told);
  writer.send(1);
  EXPECT_EQ(writer.receive(), NO_ERROR);
  EXPECT_FALSE(cp::close_queue_if_empty(queue));
  EXPECT_THAT(drain(queue), ElementsAre(1));

  EXPECT_TRUE(cp::close_queue_if_empty(queue));
  writer.send(2);
  EXPECT_EQ(writer.receive(), ERROR_QUE_INVALID_HANDLE);
  EXPECT_FALSE(cp::close_queue_if_empty(queue));
}

// Writes 0, 1, 2 and so on, with its process id for the size.
PIECE(floods) {
  const HQUEUE queue = opened_queue();
  for (u32 next = 0;;) {
    // A refused write is tried again with the same number, so the accepted ones have no gaps.
    if (DosWriteQueue(queue, {next, static_cast<u32>(getpid())}) == NO_ERROR) ++next;
  }
}

TEST(Queues, StayWholeWhenWritersAreKilledAtAnyInstant) {
  const HQUEUE queue = new_queue(QUE_FIFO);
  for (int round = 0; round < 10; ++round) {
    std::list<support::Process> writers;
    for (int i = 0; i < 3; ++i) writers.emplace_back(floods);
    std::map<u32, u32> expected;
    const auto read_one = [&] {
      QueueElement element;
      ASSERT_EQ(DosReadQueue(queue, &element), NO_ERROR);
      // A writer's count starts at 0 in the new map, so a lost, repeated or reordered element
      // fails here.
      ASSERT_EQ(element.request, expected[element.size]++);
    };
    for (int i = 0; i < 1000; ++i) read_one();
    writers.clear();

    u32 left = 0;
    // With the writers dead the count is final. Too high, and the reads below would wait for ever;
    // too low, and the drain would find the rest.
    ASSERT_EQ(DosQueryQueue(queue, &left), NO_ERROR);
    while (left-- > 0) read_one();
    EXPECT_THAT(drain(queue), ElementsAre());
  }
}

}  // namespace
