// KVXOSSP, the shared-resource server. KVXOSS starts it for each cycle. It creates the locks and
// event semaphores that clients ask for, so that these outlive the process that asked.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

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

// Whether the address lies in [start, start + size).
bool lies_in(const void* address, const void* start, std::size_t size) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  const auto from = reinterpret_cast<std::uintptr_t>(start);
  return at >= from && at - from < size;
}

bool is_number(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The server serves as long as a process that has announced itself lives. Killed processes run no
// exit list, and nobody else would end the cycle.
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
    if (handed_over && serve() == End::kClientsGone) {
      end_alone();
    } else {
      shut_down();
    }
    return EXIT_SUCCESS;
  }

 private:
  enum class End { kRequested, kClientsGone };

  struct Client {
    cp::ProcessKey process;
    HQUEUE reply_queue;  // 0 for the starter, until it has announced itself
  };

  // False when the process that started the server has been killed already. Until it confirms and
  // announces itself, the cycle lasts only as long as it does.
  bool find_starter() {
    PID owner = 0;
    if (!succeeded(DosOpenQueue(&owner, &hqueOSSin_, kHandshakeQueueName))) return false;
    clients_.push_back({cp::process_key(owner), 0});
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

  // Each read also ends when the client it watches ends; then the next living one is watched.
  End serve() {
    for (cp::ProcessKey watched = cp::kNoProcess;;) {
      if (watched == cp::kNoProcess) watched = living_client();
      // A process that is still attaching has either written its announcement by now, or finds
      // the queue gone and begins a cycle of its own.
      if (watched == cp::kNoProcess && cp::close_queue_if_empty(hqueOSSout_)) {
        hqueOSSout_ = 0;
        return End::kClientsGone;
      }
      QueueElement element;
      const APIRET read = DosReadQueue(hqueOSSout_, &element, {.writer = watched});
      if (read == ERROR_BROKEN_PIPE || tells_of_clients(read, element)) {
        watched = cp::kNoProcess;
        continue;
      }
      if (!succeeded(read) || !act_on(element)) return End::kRequested;
    }
  }

  static bool tells_of_clients(APIRET read, const QueueElement& element) {
    return read == NO_ERROR && element.request == kClientsChanged.request &&
           element.size == kClientsChanged.size;
  }

  // Forgets the clients that have ended, and those that have closed their reply queue: they have
  // detached.
  cp::ProcessKey living_client() {
    std::erase_if(clients_, [](const Client& client) {
      u32 count = 0;
      return !cp::process_lives(client.process) ||
             (client.reply_queue != 0 && DosQueryQueue(client.reply_queue, &count) != NO_ERROR);
    });
    return clients_.empty() ? cp::kNoProcess : clients_.front().process;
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
      case OSS_CREATED_CONFIRM: answer(hqueOSSin_, OSS_CREATED_CONFIRM); return true;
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
  // Anybody may write to the request queue, so only a name of a queue that is new to the server is
  // freed, and only after the queue has been opened: that is a name which a client took for it.
  // A client makes its queue before its name, so a name whose queue does not exist is one whose
  // client has gone, and is freed too (the pool refuses a block that is free already).
  void open_reply_queue(char* name) {
    if (!succeeded(is_reply_queue_name(name) ? NO_ERROR : ERROR_INVALID_ADDRESS)) return;
    PID owner = 0;
    HQUEUE queue = 0;
    const APIRET opened = DosOpenQueue(&owner, &queue, name);
    // Its client has ended or given up since it made the queue, and left the name to the server.
    if (opened == ERROR_QUE_NAME_NOT_EXIST) free_name(name);
    if (!succeeded(opened)) return;
    const auto known = [=](const Client& client) { return client.reply_queue == queue; };
    if (!succeeded(std::ranges::none_of(clients_, known) ? NO_ERROR : ERROR_QUE_DUPLICATE)) return;
    add_client(cp::process_key(owner), queue);
    free_name(name);
  }

  void free_name(char* name) const {
    succeeded(DosSubFreeMem(p_OSS_base_, name, std::strlen(name) + 1));
  }

  // A process that attaches again has given up its earlier queue.
  void add_client(cp::ProcessKey process, HQUEUE reply_queue) {
    std::erase_if(clients_, [=](const Client& client) { return client.process == process; });
    clients_.push_back({process, reply_queue});
  }

  // Whether a whole reply-queue name lies at the address, apart from the server's own records.
  bool is_reply_queue_name(const char* name) const {
    const auto* const end = static_cast<const char*>(p_OSS_base_) + kServerMemorySize;
    if (!lies_in(name, p_OSS_base_, kServerMemorySize)) return false;
    const std::string_view room(name, end - name);
    const std::size_t length = room.find('\0');
    if (length == std::string_view::npos) return false;
    const std::string_view text = room.substr(0, length);
    const auto overlaps = [&](const void* record, std::size_t size) {
      return lies_in(record, name, length + 1) || lies_in(name, record, size);
    };
    return text.starts_with(kNumberedQueuePrefix) &&
           is_number(text.substr(std::strlen(kNumberedQueuePrefix))) &&
           !overlaps(handle_cell_, sizeof(HQUEUE)) && !overlaps(psem_info_, sizeof(sem_info_ds));
  }

  void open_gate() const {
    succeeded(DosPostEventSem(hevRunning_));
    DosCloseEventSem(hevRunning_);
  }

  void free_memory() const {
    succeeded(DosSubUnsetMem(p_OSS_base_));
    succeeded(DosFreeMem(p_OSS_base_));
  }

  // Those who wait at the gate for this cycle to end are let through first.
  void shut_down() const {
    DosSetPriority(0, kShutdownPriority);
    open_gate();
    succeeded(DosCloseQueue(hqueOSSout_));
    free_memory();
  }

  // The gate goes last: the next cycle's first process waits for it to go before it starts a
  // server, which then finds the memory's name free.
  void end_alone() const {
    free_memory();
    open_gate();
  }

  HEV hevRunning_ = 0;  // the gate
  void* p_OSS_base_ = nullptr;
  void* handle_cell_ = nullptr;  // holds hqueOSSout_ for the clients
  sem_info_ds* psem_info_ = nullptr;
  HQUEUE hqueOSSout_ = 0;
  HQUEUE hqueOSSin_ = 0;
  std::vector<Client> clients_;
};

}  // namespace

int main() { return has_start_marker() ? Server().run() : EXIT_FAILURE; }
