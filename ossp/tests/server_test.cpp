// The server on its own, with the test speaking the protocol in the library's place.

#include <gmock/gmock.h>

#include <cstring>

#include "cp/memory.h"
#include "oss_protocol.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace oss;
using support::Process;
using testing::FieldsAre;

namespace {

// These tests start the real server program and play its client over named queues and shared
// memory. A session first takes the server's two hand-shake elements, confirms them and names a
// reply queue; after that, requests go out on one queue and answers return on the other. Queue
// elements carry addresses, so whatever they point at must lie in shared memory.
constexpr char kReplyQueueName[] = R"(\QUEUES\KVX\0)";

// The marker is set in the test's own environment, so it must be in place before the process
// starts and stays set for later ones.
std::vector<std::string> server_command(const char* marker = kStartMarkerValue) {
  setenv(kStartMarkerName, marker, 1);
  return {support::build_dir() / "bin" / "KVXOSSP.EXE"};
}

// Waits without limit, so an element that never comes hangs the test instead of failing it.
QueueElement receive(HQUEUE queue) {
  QueueElement element;
  EXPECT_EQ(DosReadQueue(queue, &element), NO_ERROR);
  return element;
}

HQUEUE create_queue(const char* name) {
  HQUEUE queue = 0;
  EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, name), NO_ERROR);
  return queue;
}

// A server that has been through the hand-shake and the greeting.
class Session {
 public:
  Session() {
    const QueueElement cell = receive(handshakes_);
    const QueueElement record = receive(handshakes_);
    EXPECT_THAT(cell, FieldsAre(OSS_HANDSHAKE, 4, testing::NotNull(), 0));
    EXPECT_THAT(record, FieldsAre(OSS_HANDSHAKE, 12, testing::NotNull(), 0));
    cell_ = cell.data;
    record_ = static_cast<sem_info_ds*>(record.data);
    // Access has to come before the cell is read below; until then its address is only a number
    // here.
    EXPECT_EQ(DosGetNamedSharedMem(&memory_, kServerMemoryName), NO_ERROR);
    EXPECT_EQ(DosOpenQueue(nullptr, &requests_, kRequestQueueName), NO_ERROR);
    EXPECT_EQ(*static_cast<HQUEUE*>(cell_), requests_);
    send({OSS_CREATED_CONFIRM});
    EXPECT_THAT(receive(handshakes_), FieldsAre(OSS_CREATED_CONFIRM, 0, cell_, 0));
    // Closing frees the name, so that a later session in the same process can create this queue
    // again.
    DosCloseQueue(handshakes_);

    void* name = nullptr;
    EXPECT_EQ(DosSubSetMem(memory_, DOSSUB_JOIN, kServerMemorySize), NO_ERROR);
    EXPECT_EQ(DosSubAllocMem(memory_, &name, sizeof kReplyQueueName), NO_ERROR);
    send({OSS_NEW_PROCESS, 4, std::memcpy(name, kReplyQueueName, sizeof kReplyQueueName)});
  }
  ~Session() {
    DosCloseQueue(replies_);
    DosFreeMem(memory_);
  }

  void send(const QueueElement& element) const {
    EXPECT_EQ(DosWriteQueue(requests_, element), NO_ERROR);
  }

  // All requests share the one record. Waiting for the reply makes it sound to read the handle and
  // to overwrite the record next time.
  u32 create(Request request, u32 flag) {
    *record_ = {0, flag, replies_};
    send({request, sizeof *record_, record_});
    EXPECT_THAT(receive(replies_), FieldsAre(OSS_REPLY, 0, cell_, 0));
    return record_->handle;
  }

  int wait() { return server_.wait(); }

 private:
  // Members initialise in this order: both queues must exist before the server starts.
  HQUEUE handshakes_ = create_queue(kHandshakeQueueName);
  HQUEUE replies_ = create_queue(kReplyQueueName);
  Process server_{server_command()};
  HQUEUE requests_ = 0;
  void* memory_ = nullptr;
  void* cell_ = nullptr;
  sem_info_ds* record_ = nullptr;
};

TEST(Server, DoesNothingWithoutItsMarker) {
  const HQUEUE handshakes = create_queue(kHandshakeQueueName);
  const std::vector<std::string> command = server_command("WRONG");
  Process(command).wait();
  unsetenv(kStartMarkerName);
  Process(command).wait();
  QueueElement element;
  EXPECT_EQ(DosReadQueue(handshakes, &element, {.wait = false}), ERROR_QUE_EMPTY);
}

TEST(Server, KeepsSemaphoresUntilAskedToCloseThemAndSurvivesBadRequests) {
  Session session;
  const HMTX kept = session.create(OSS_CREATE_LOCK, 1);
  const HMTX closed = session.create(OSS_CREATE_LOCK, 0);
  HEV closed_event = session.create(OSS_CREATE_SEM, 0);
  session.send({OSS_CLOSE_LOCK, closed});
  session.send({OSS_CLOSE_SEM, closed_event});
  session.send({OSS_CLOSE_LOCK, 12345});
  session.send({OSS_NEW_PROCESS, 4, nullptr});
  // The closes and bad requests get no reply; this answered request shows that the server outlived
  // them. Flag 5 checks that a value other than 1 also means posted.
  HEV posted = session.create(OSS_CREATE_SEM, 5);

  EXPECT_EQ(DosOpenMutexSem(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosOpenEventSem(nullptr, &closed_event), ERROR_INVALID_HANDLE);
  EXPECT_EQ(DosOpenMutexSem(kept), NO_ERROR);
  EXPECT_EQ(DosRequestMutexSem(kept, 0), NO_ERROR);
  EXPECT_EQ(DosOpenEventSem(nullptr, &posted), NO_ERROR);
  EXPECT_EQ(DosWaitEventSem(posted, 0), NO_ERROR);
}

TEST(Server, EndsOnAnyRequestItDoesNotServeAndOpensTheGate) {
  for (const u32 request : {666, 0, 3, 10, 13, 667}) {
    Session session;
    // Holding the gate open here keeps it alive after the server ends, and the reset ensures that
    // the final wait sees a new post.
    HEV gate = 0;
    ASSERT_EQ(DosOpenEventSem(kGateName, &gate), NO_ERROR);
    EXPECT_EQ(DosResetEventSem(gate), NO_ERROR);
    session.send({request});
    EXPECT_EQ(session.wait(), 0) << request;
    EXPECT_EQ(DosWaitEventSem(gate, 0), NO_ERROR);
    DosCloseEventSem(gate);
  }
}

PIECE(never_confirms) {
  const HQUEUE handshakes = create_queue(kHandshakeQueueName);
  parent.send();
  receive(handshakes);
  receive(handshakes);
  parent.send();
  parent.receive();
}

TEST(Server, EndsWithAStarterThatHasNotConfirmed) {
  Process starter(never_confirms);
  starter.receive();
  Process server(server_command());
  starter.receive();
  starter.kill();
  EXPECT_EQ(server.wait(), 0);
  // The hand-shake queue went with its killed creator, so this server finds none and must still
  // end with 0.
  EXPECT_EQ(Process(server_command()).wait(), 0);
}

}  // namespace
