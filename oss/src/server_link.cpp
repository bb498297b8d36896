#include "server_link.h"

#include <string>
#include <utility>

#include "base/scope_exit.h"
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

// Only a server that has been suspended takes this long to end.
constexpr u32 kLongestShutdown = 10'000;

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

OSS_RC spawn_server() {
  const std::string environment = text::format("%s=%s", kStartMarkerName, kStartMarkerValue) + '\0';
  RESULTCODES codes{};
  const CallResult started =
      SYS(DosExecPgm(EXEC_BACKGROUND, kServerProgram, nullptr, environment.c_str(), &codes));
  if (started.failed()) {
    oss_printf_error(kCannotStartServer, kModule.file(), __LINE__, nullptr);
    return kModule.check(started);
  }
  shared().server = cp::process_key(codes.process);
  kModule.note("Spawning OSS server process...");
  return OSS_RC_OK;
}

OSS_RC take_handshake(HQUEUE hqueOSSin) {
  QueueElement element;
  if (const OSS_RC rc = kModule.check(receive(hqueOSSin, &element))) return rc;
  kModule.note("OSS server process is now talking to us...");
  if (const OSS_RC rc = kModule.check(receive(hqueOSSin, &element))) return rc;
  shared().psem_info = static_cast<sem_info_ds*>(element.data);

  // The one that answers may be a server whose own starter was killed a moment ago.
  PID owner = 0;
  if (const OSS_RC rc = kModule.check(open_request_queue(&owner))) return rc;
  shared().server = cp::process_key(owner);
  kModule.note("...and now we can talk back.");
  return OSS_RC_OK;
}

OSS_RC announce_reply_queue(const std::string& name) {
  char* psz_queue_name = nullptr;
  if (const OSS_RC rc = kModule.check(copy_to_pool(process.p_OSS_base, name, &psz_queue_name))) {
    return rc;
  }
  CallResult result = SYS(DosCreateQueue(&process.hqueOSSin_p, QUE_FIFO, psz_queue_name));
  if (!result.failed()) result = send({OSS_NEW_PROCESS, sizeof(u32), psz_queue_name});
  if (result.failed()) free_text(process.p_OSS_base, psz_queue_name);
  return kModule.check(result);
}

// A requester that was killed leaves a request which the server would serve from the next one's
// record. So the server is sent something without effect: once it has taken that, it is done with
// all before it, and any answer that it gave this process can be thrown away.
void outwait_abandoned_request() {
  send({OSS_CLOSE_SEM, 0});
  u32 waiting = 0;
  while (DosQueryQueue(process.hqueOSSout, &waiting) == NO_ERROR && waiting != 0 &&
         cp::process_lives(shared().server)) {
    DosSleep(1);
  }
}

void discard_old_replies() {
  QueueElement reply;
  while (DosReadQueue(process.hqueOSSin_p, &reply, {.wait = false}) == NO_ERROR) continue;
}

}  // namespace

OSS_RC oin_start_server(OSS_RC (*set_up)()) {
  clear_old_gate();
  HQUEUE hqueOSSin = 0;
  if (const OSS_RC rc =
          kModule.check(SYS(DosCreateQueue(&hqueOSSin, QUE_FIFO, kHandshakeQueueName)))) {
    return rc;
  }
  const ScopeExit close_queue([=] { DosCloseQueue(hqueOSSin); });

  if (const OSS_RC rc = spawn_server()) return kModule.report(rc);
  if (const OSS_RC rc = take_handshake(hqueOSSin)) return kModule.report(rc);
  if (const OSS_RC rc = set_up()) return rc;
  if (const OSS_RC rc = kModule.check(send({OSS_CREATED_CONFIRM}))) return rc;
  QueueElement echo;
  return kModule.check(receive(hqueOSSin, &echo));
}

OSS_RC oin_greet_server() {
  kModule.note("Greeting server...");
  if (const OSS_RC rc = kModule.check(open_request_queue(nullptr))) return rc;
  if (const OSS_RC rc =
          kModule.check(join_pool(&process.p_OSS_base, kServerMemoryName, kServerMemorySize))) {
    return rc;
  }
  u32 number = 0;
  if (const OSS_RC rc = kModule.check(take_queue_number(&number))) return rc;
  return kModule.report(announce_reply_queue(queue_name(number)));
}

OSS_RC close_server_queues() {
  if (const HQUEUE requests = std::exchange(process.hqueOSSout, 0)) DosCloseQueue(requests);
  const HQUEUE hqueOSSin_p = std::exchange(process.hqueOSSin_p, 0);
  return hqueOSSin_p == 0 ? OSS_RC_OK : kModule.check(SYS(DosCloseQueue(hqueOSSin_p)));
}

void stop_server() {
  // When all its clients were killed, the library's data may have gone with them, and only its
  // queue still tells of the server.
  if (PID owner = 0; !open_request_queue(&owner).failed()) {
    shared().server = cp::process_key(owner);
    shut_gate();
    kModule.note(send({OSS_TERMINATE}));
  }
  if (shared().server != cp::kNoProcess)
    cp::wait_for_process_end(shared().server, kLongestShutdown);
  shared().server = cp::kNoProcess;
  shared().request_in_flight = false;
}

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
