// KVXOSSP, the shared-resource server. KVXOSS starts it for each cycle. It creates the locks and
// event semaphores that clients ask for, so that these outlive the process that asked.

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cp/memory.h"
#include "cp/system.h"
#include "cp/threads.h"
#include "kvxoss.h"
#include "oss_protocol.h"

using namespace oss;

namespace {

constexpr char kModule[] = "kvxossp.c";

// A gate whose name is still taken is tried for once more, after this pause.
constexpr std::chrono::milliseconds kGateRetryPause{5000};
constexpr u32 kPauseStep = 20;

constexpr Priority kShutdownPriority{PRTYC_TIMECRITICAL, 31};

// Traces a system call that has failed.
bool succeeded(APIRET code, u32 line = __builtin_LINE()) {
  if (code == NO_ERROR) return true;
  oss_log_trace(OSS_TRACE_OSS, kModule, line, "%s() returned OS/2 rc: %d.",
                "OSS Shared Resource Server Process", code);
  return false;
}

void beep() { DosBeep(500, 50); }

bool has_start_marker() {
  const char* const value = std::getenv(kStartMarkerName);
  return value != nullptr && std::string_view(value) == kStartMarkerValue;
}

class Server {
 public:
  // Returns the exit code.
  int run() {
    if (!find_starter() || !create_gate()) return EXIT_SUCCESS;
    // Without the memory there is nothing to hand over. The client sees this process end.
    if (!create_memory()) return EXIT_FAILURE;
    const bool handed_over = shake_hands();
    if (hevRunning_ == 0) {
      oss_log_trace(OSS_TRACE_OSS, kModule, __LINE__, "hevRunning = 0");
      return EXIT_FAILURE;
    }
    if (handed_over) serve();
    shut_down();
    return EXIT_SUCCESS;
  }

 private:
  // False when the process that started the server has been killed already.
  bool find_starter() {
    PID owner = 0;
    if (!succeeded(DosOpenQueue(&owner, &hqueOSSin_, kHandshakeQueueName))) return false;
    starter_ = cp::process_key(owner);
    return true;
  }

  // False when nobody waits for the hand-shake any more: a starter that is killed can leave its
  // server to compete with the next one's. Failing to get a gate does not stop the start-up.
  bool create_gate() {
    APIRET code = DosCreateEventSem(kGateName, &hevRunning_, true);
    if (code == ERROR_DUPLICATE_NAME) {
      if (!pause_while_awaited()) return false;
      code = DosCreateEventSem(kGateName, &hevRunning_, true);
    }
    if (!succeeded(code)) beep();
    return true;
  }

  bool pause_while_awaited() const {
    const auto end = std::chrono::steady_clock::now() + kGateRetryPause;
    while (std::chrono::steady_clock::now() < end) {
      DosSleep(kPauseStep);
      if (u32 count = 0; DosQueryQueue(hqueOSSin_, &count) != NO_ERROR) return false;
    }
    return true;
  }

  bool create_memory() {
    void* record = nullptr;
    const bool made =
        succeeded(DosAllocSharedMem(&p_OSS_base_, kServerMemoryName, kServerMemorySize)) &&
        succeeded(DosSubSetMem(p_OSS_base_, DOSSUB_INIT, kServerMemorySize)) &&
        succeeded(DosSubAllocMem(p_OSS_base_, &handle_cell_, sizeof(HQUEUE))) &&
        succeeded(DosSubAllocMem(p_OSS_base_, &record, sizeof(sem_info_ds)));
    psem_info_ = static_cast<sem_info_ds*>(record);
    if (!made) beep();
    return made;
  }

  bool shake_hands() {
    succeeded(DosCreateQueue(&hqueOSSout_, QUE_FIFO, kRequestQueueName));
    *static_cast<HQUEUE*>(handle_cell_) = hqueOSSout_;
    succeeded(DosWriteQueue(hqueOSSin_, {OSS_HANDSHAKE, sizeof(HQUEUE), handle_cell_}));
    return succeeded(DosWriteQueue(hqueOSSin_, {OSS_HANDSHAKE, sizeof(sem_info_ds), psem_info_}));
  }

  void serve() {
    QueueElement element;
    while (succeeded(DosReadQueue(hqueOSSout_, &element, {.writer = starter_})) &&
           act_on(element)) {
    }
  }

  // False for OSS_TERMINATE, and for every request that is not known.
  bool act_on(const QueueElement& element) {
    switch (element.request) {
      case OSS_CREATE_LOCK:
        succeeded(DosCreateMutexSem(nullptr, &psem_info_->handle, false));
        answer(psem_info_->reply_queue, OSS_REPLY);
        return true;
      case OSS_CREATE_SEM:
        succeeded(DosCreateEventSem(nullptr, &psem_info_->handle, psem_info_->flag != 0));
        answer(psem_info_->reply_queue, OSS_REPLY);
        return true;
      case OSS_CREATED_CONFIRM:
        starter_ = cp::kNoProcess;
        answer(hqueOSSin_, OSS_CREATED_CONFIRM);
        return true;
      case OSS_NEW_PROCESS: open_reply_queue(static_cast<char*>(element.data)); return true;
      case OSS_CLOSE_LOCK: succeeded(DosCloseMutexSem(element.size)); return true;
      case OSS_CLOSE_SEM: succeeded(DosCloseEventSem(element.size)); return true;
      default: return false;
    }
  }

  void answer(HQUEUE queue, Request code) const {
    succeeded(DosWriteQueue(queue, {code, 0, handle_cell_}));
  }

  // The pool is too small for the names of all clients, so each goes as soon as it has served.
  void open_reply_queue(char* name) const {
    if (!succeeded(cp::is_shared(name, 1) ? NO_ERROR : ERROR_INVALID_ADDRESS)) return;
    HQUEUE queue = 0;
    succeeded(DosOpenQueue(nullptr, &queue, name));
    succeeded(DosSubFreeMem(p_OSS_base_, name, std::strlen(name) + 1));
  }

  void shut_down() const {
    DosSetPriority(0, kShutdownPriority);
    succeeded(DosPostEventSem(hevRunning_));
    DosCloseEventSem(hevRunning_);
    succeeded(DosCloseQueue(hqueOSSout_));
    succeeded(DosSubUnsetMem(p_OSS_base_));
    succeeded(DosFreeMem(p_OSS_base_));
  }

  HEV hevRunning_ = 0;  // the gate
  void* p_OSS_base_ = nullptr;
  void* handle_cell_ = nullptr;  // holds hqueOSSout_ for the clients
  sem_info_ds* psem_info_ = nullptr;
  HQUEUE hqueOSSout_ = 0;
  HQUEUE hqueOSSin_ = 0;
  // The first client, until it has confirmed. Should it end before, there is no cycle to serve.
  cp::ProcessKey starter_ = cp::kNoProcess;
};

}  // namespace

int main() { return has_start_marker() ? Server().run() : EXIT_FAILURE; }
