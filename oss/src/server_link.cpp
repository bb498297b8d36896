#include "server_link.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "base/text.h"
#include "cp/programs.h"
#include "cp/threads.h"
#include "gate.h"
#include "handles.h"
#include "library_data.h"
#include "messages.h"
#include "pools.h"
#include "queue_names.h"

namespace oss {
namespace {

constexpr Module kModule("ossinit.c");

constexpr char kServerProgram[] = "KVXOSSP.EXE";

constexpr u32 kLongestShutdown = 10'000;
constexpr u32 kLongestOutwait = 1'000;
constexpr char kServerDoesNotAnswerLine[] =
    "KVXOSS: KVXOSSP.EXE, the server of this system, does not answer and does not end.\n";

CallResult send(const QueueElement& element) {
  return SYS(DosWriteQueue(process.hqueOSSout, element));
}

CallResult receive(HQUEUE queue, QueueElement* element) {
  const cp::ProcessKey server = shared().server;
  if (server == cp::kNoProcess) return {ERROR_BROKEN_PIPE, kServerProgram};
  return SYS(DosReadQueue(queue, element, {.writer = server}));
}

CallResult open_request_queue(PID* owner) {
  return SYS(DosOpenQueue(owner, &process.hqueOSSout, kRequestQueueName));
}

// Does nothing for a queue that is not open.
CallResult close_queue(HQUEUE* handle) {
  const HQUEUE queue = std::exchange(*handle, 0);
  return queue == 0 ? CallResult{} : SYS(DosCloseQueue(queue));
}

CallResult spawn_server() {
  const std::string environment = text::format("%s=%s", kStartMarkerName, kStartMarkerValue) + '\0';
  RESULTCODES codes{};
  const CallResult started =
      SYS(DosExecPgm(EXEC_BACKGROUND, kServerProgram, nullptr, environment.c_str(), &codes));
  if (started.failed()) {
    oss_printf_error(kCannotStartServer, kModule.file(), __LINE__, nullptr);
    return started;
  }
  shared().server = cp::process_key(codes.process);
  kModule.note("Spawning OSS server process...");
  return {};
}

CallResult take_handshake() {
  QueueElement element;
  if (const CallResult read = receive(process.hqueOSSin, &element); read.failed()) return read;
  kModule.note("OSS server process is now talking to us...");
  if (const CallResult read = receive(process.hqueOSSin, &element); read.failed()) return read;
  shared().psem_info = static_cast<sem_info_ds*>(element.data);

  // The one that answers may be a server whose own starter was killed a moment ago.
  PID owner = 0;
  if (const CallResult opened = open_request_queue(&owner); opened.failed()) return opened;
  shared().server = cp::process_key(owner);
  kModule.note("...and now we can talk back.");
  return {};
}

// The server frees a name once it has the announcement, also when the queue has gone by then. The
// queue is made first, so that a name in the pool names a queue while its greeter lives. Until
// the announcement is sent, the name is noted, for the next greeting to take back if this process
// is killed.
CallResult announce_reply_queue(const std::string& name) {
  CallResult result = SYS(DosCreateQueue(&process.hqueOSSin_p, QUE_FIFO, name.c_str()));
  if (result.failed()) return result;
  PendingName& pending = shared().greeting;
  pending = {.greeter = cp::this_process(), .name = nullptr, .size = u32(name.size() + 1)};
  result = copy_to_pool(process.p_OSS_base, name, &pending.name);
  if (!result.failed()) result = send({OSS_NEW_PROCESS, sizeof(u32), pending.name});
  if (result.failed() && pending.name != nullptr) free_text(process.p_OSS_base, pending.name);
  pending = {};
  return result;
}

// The server is sent something without effect: once it has taken that, it is done with all
// before it. False when it has not within the time.
bool outwait_server(u32 timeout) {
  send(kClientsChanged);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  u32 waiting = 0;
  while (DosQueryQueue(process.hqueOSSout, &waiting) == NO_ERROR && waiting != 0 &&
         cp::process_lives(shared().server)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    DosSleep(1);
  }
  return true;
}

// A requester that was killed leaves a request which the server would serve from the next one's
// record.
void outwait_abandoned_request() { outwait_server(SEM_INDEFINITE_WAIT); }

// A greeter that was killed while its name was noted may or may not have announced it. Once the
// server has taken all that waits, that is settled, and the name is freed here if the server has
// not: the pool refuses a block that is free already, and nobody else takes one meanwhile, under
// the system lock. A server that does not take it in time keeps the name.
void take_back_abandoned_name() {
  PendingName& pending = shared().greeting;
  if (pending.greeter == cp::kNoProcess || cp::process_lives(pending.greeter)) return;
  if (pending.name != nullptr && outwait_server(kLongestOutwait)) {
    DosSubFreeMem(process.p_OSS_base, pending.name, pending.size);
  }
  pending = {};
}

// Only a server that has been stopped takes longer than that.
bool await_server_end(cp::ProcessKey server) {
  if (server == process.unanswering_server) return false;
  if (cp::wait_for_process_end(server, kLongestShutdown)) return true;
  process.unanswering_server = server;
  // A process that begins a cycle has no error log yet.
  if (oss_printf_error(kServerDoesNotAnswer, kModule.file(), __LINE__, nullptr) != OSS_RC_OK) {
    std::fputs(kServerDoesNotAnswerLine, stderr);
  }
  return false;
}

void discard_old_replies() {
  QueueElement reply;
  while (DosReadQueue(process.hqueOSSin_p, &reply, {.wait = false}) == NO_ERROR) continue;
}

}  // namespace

OSS_RC oin_start_server() {
  clear_old_gate();
  shared().greeting = {};  // that name went with the last cycle's pool
  CallResult result = SYS(DosCreateQueue(&process.hqueOSSin, QUE_FIFO, kHandshakeQueueName));
  if (!result.failed()) result = spawn_server();
  if (!result.failed()) result = take_handshake();
  return kModule.check(result);
}

CallResult confirm_server() {
  QueueElement echo;
  CallResult result = send({OSS_CREATED_CONFIRM});
  if (!result.failed()) result = receive(process.hqueOSSin, &echo);
  return result.failed() ? result : close_queue(&process.hqueOSSin);
}

OSS_RC oin_greet_server() {
  kModule.note("Greeting server...");
  u32 number = 0;
  CallResult result = join_pool(&process.p_OSS_base, kServerMemoryName, kServerMemorySize);
  if (!result.failed()) result = open_request_queue(nullptr);
  if (!result.failed()) take_back_abandoned_name();
  if (!result.failed()) result = take_queue_number(&number);
  if (!result.failed()) result = announce_reply_queue(queue_name(number));
  return kModule.check(result);
}

CallResult close_server_queues() {
  const bool announced = process.hqueOSSin_p != 0;
  const CallResult closed = close_queue(&process.hqueOSSin_p);
  if (announced && process.hqueOSSout != 0) send(kClientsChanged);
  close_queue(&process.hqueOSSout);
  return closed;
}

bool stop_server() {
  // A server that has no request queue yet then fails its hand-shake, and ends.
  close_queue(&process.hqueOSSin);
  // When all its clients were killed, the library's data may have gone with them, and only its
  // queue still tells of the server.
  if (PID owner = 0; !open_request_queue(&owner).failed()) {
    shared().server = cp::process_key(owner);
    shut_gate();
    kModule.note(send({OSS_TERMINATE}));
  }
  const cp::ProcessKey server = shared().server;
  if (server != cp::kNoProcess && !await_server_end(server)) return false;
  shared().server = cp::kNoProcess;
  shared().request_in_flight = false;
  return true;
}

void forget_unanswering_server() { process.unanswering_server = cp::kNoProcess; }

CallResult request_creation(Request request, u32 flag, u32* handle) {
  const MutexLock lock(shared().hmtxOSSIPC);
  if (!lock.held()) return lock.result();
  if (shared().request_in_flight.exchange(true)) outwait_abandoned_request();
  discard_old_replies();

  sem_info_ds& record = *shared().psem_info;
  record = {.handle = 0, .flag = flag, .reply_queue = process.hqueOSSin_p};
  CallResult result = send({request, sizeof record, &record});
  if (!result.failed()) {
    QueueElement reply;
    result = receive(process.hqueOSSin_p, &reply);
    *handle = record.handle;
  }
  shared().request_in_flight = false;
  return result;
}

CallResult request_close(Request request, u32 handle) {
  retire_handle(handle);
  return send({request, handle});
}

}  // namespace oss
