// The OS services beside the host's own means of doing the same.

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "base/text.h"
#include "comparison.h"
#include "kvxoss.h"
#include "oss_protocol.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace std::chrono_literals;

namespace {

void must(OSS_RC rc) {
  if (rc != OSS_RC_OK) throw std::runtime_error(text::format("OSS rc %x", rc));
}

// Memory that every process of the root can map.
template <typename T>
T* map_shared(const char* name) {
  const int file = open((support::root() / name).c_str(), O_RDWR | O_CREAT, 0600);
  if (ftruncate(file, sizeof(T)) != 0) throw std::runtime_error(name);
  void* const memory = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  close(file);
  return static_cast<T*>(memory);
}

// ---- An uncontended lock.

// Both sides run the same plain loop of pairs on the same clock, in alternate rounds, so that both
// meet the processor in the same state (a virtual one may run at half speed for a while). Each
// side's best round counts: what a caller pays for one pair when nothing else takes the processor.
constexpr int kPairsInRound = 300'000;
constexpr int kRounds = 7;

using Nanoseconds = std::chrono::duration<double, std::nano>;

template <typename Pair>
Nanoseconds time_round(Pair pair) {
  const auto start = std::chrono::steady_clock::now();
  for (int pair_at = 0; pair_at < kPairsInRound; ++pair_at) pair();
  return Nanoseconds(std::chrono::steady_clock::now() - start) / kPairsInRound;
}

// An OSS lock, and its peer with the same promise: the owner may take the lock again, a lock that a
// dead owner leaves is taken over, and every result is checked.
class LockAndPeer {
 public:
  LockAndPeer() : mutex_(map_shared<pthread_mutex_t>("mutex")) {
    must(oss_init());
    must(oss_create_lock(&handle_, 0));
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex_, &attributes);
  }

  Nanoseconds time_lock() const {
    return time_round([handle = handle_] {
      must(oss_request_lock(handle, OSS_WAIT_FOREVER));
      must(oss_release_lock(handle));
    });
  }

  Nanoseconds time_peer() const {
    return time_round([mutex = mutex_] {
      const int locked = pthread_mutex_lock(mutex);
      if (locked == EOWNERDEAD) pthread_mutex_consistent(mutex);
      if ((locked != 0 && locked != EOWNERDEAD) || pthread_mutex_unlock(mutex) != 0) {
        throw std::runtime_error("robust mutex");
      }
    });
  }

 private:
  u32 handle_ = 0;
  pthread_mutex_t* mutex_;
};

// Both sides are timed for each figure; `ours` says which one it reports.
void time_lock_beside_peer(benchmark::State& state, bool ours) {
  static const LockAndPeer both;
  for ([[maybe_unused]] auto _ : state) {
    Nanoseconds lock = Nanoseconds::max();
    Nanoseconds peer = Nanoseconds::max();
    for (int round = 0; round < kRounds; ++round) {
      lock = std::min(lock, both.time_lock());
      peer = std::min(peer, both.time_peer());
    }
    state.counters["ns"] = (ours ? lock : peer).count();
  }
}

void lock(benchmark::State& state) { time_lock_beside_peer(state, true); }
BENCHMARK(lock)->Iterations(1);

void robust_mutex(benchmark::State& state) { time_lock_beside_peer(state, false); }
BENCHMARK(robust_mutex)->Iterations(1);

// ---- Round trips. A link is two ends, of which a partner process holds one and echoes.

class SemaphoreLink {
 public:
  explicit SemaphoreLink(const support::Channel& other) {
    must(oss_init());
    must(oss_create_sem(&in_, 0));
    other.send(in_);
    out_ = other.receive();
  }
  void send() const { must(oss_clear_sem(out_)); }
  void receive() const {
    must(oss_wait_sem(in_, OSS_WAIT_FOREVER));
    must(oss_set_sem(in_));
  }

 private:
  u32 in_ = 0;
  u32 out_ = 0;
};

class PosixSemaphoreLink {
 public:
  explicit PosixSemaphoreLink(const support::Channel& other) : in_(semaphore_of(getpid())) {
    sem_init(in_, 1, 0);
    other.send(getpid());
    out_ = semaphore_of(other.receive());
  }
  void send() const { sem_post(out_); }
  void receive() const { sem_wait(in_); }

 private:
  static sem_t* semaphore_of(u64 process) {
    return map_shared<sem_t>(text::format("semaphore-%lu", process).c_str());
  }

  sem_t* in_;
  sem_t* out_;
};

class QueueLink {
 public:
  explicit QueueLink(const support::Channel& other) {
    must(oss_init());
    must(oss_create_squeue(&in_));
    other.send(in_);
    out_ = other.receive_address<squeue_handle>();
  }
  void send() const { must(oss_write_squeue(out_, 1, 0, nullptr, 0)); }
  void receive() const {
    u32 request = 0, size = 0, priority = 0, element = 0;
    void* data = nullptr;
    must(oss_read_squeue(in_, &request, &size, &data, &priority, &element, OSS_QUEUE_REMOVE));
  }

 private:
  squeue_handle* in_ = nullptr;
  squeue_handle* out_ = nullptr;
};

class PipeLink {
 public:
  explicit PipeLink(const support::Channel& other) {
    must(pipe2(own_, O_CLOEXEC));
    other.send(getpid());
    other.send(own_[1]);
    const u64 process = other.receive();
    out_ = open(text::format("/proc/%lu/fd/%lu", process, other.receive()).c_str(), O_WRONLY);
  }
  void send() { must(write(out_, &element_, sizeof element_) != sizeof element_); }
  void receive() { must(read(own_[0], &element_, sizeof element_) != sizeof element_); }

 private:
  int own_[2] = {};
  int out_ = -1;
  QueueElement element_;
};

template <typename Link>
[[noreturn]] void echo(const support::Channel& parent) {
  for (Link link(parent);; link.send()) link.receive();
}

PIECE(semaphore_echo) { echo<SemaphoreLink>(parent); }
PIECE(posix_semaphore_echo) { echo<PosixSemaphoreLink>(parent); }
PIECE(queue_echo) { echo<QueueLink>(parent); }
PIECE(pipe_echo) { echo<PipeLink>(parent); }

// Started once. It is killed at exit, before this process detaches and so ends the cycle.
template <const support::Piece& piece>
const support::Process& partner() {
  must(oss_init());
  static const support::Process process(piece);
  return process;
}

template <typename Link, const support::Piece& piece>
Link& link_to() {
  static Link link(partner<piece>());
  return link;
}

template <typename Link, const support::Piece& piece>
void round_trip(benchmark::State& state) {
  Link& link = link_to<Link, piece>();
  for ([[maybe_unused]] auto _ : state) {
    link.send();
    link.receive();
  }
}
BENCHMARK(round_trip<SemaphoreLink, semaphore_echo>)->Name("semaphores")->UseRealTime();
BENCHMARK(round_trip<PosixSemaphoreLink, posix_semaphore_echo>)->Name("sem_t")->UseRealTime();
BENCHMARK(round_trip<QueueLink, queue_echo>)->Name("queues")->UseRealTime();
BENCHMARK(round_trip<PipeLink, pipe_echo>)->Name("pipes")->UseRealTime();

// ---- The heap.

// Takes and releases blocks among live ones of mixed sizes, whose churn has left holes.
void heap(benchmark::State& state) {
  must(oss_init());
  std::minstd_rand random;
  const auto take = [&](void** block) {
    must(odm_alloc_mem(block, 1 + random() % 400, __FILE__, __LINE__));
  };
  std::vector<void*> live(state.range(0));
  for (void*& block : live) take(&block);
  for (std::size_t i = 0; i < live.size(); ++i) {
    void*& block = live[random() % live.size()];
    must(oss_release_mem(block));
    take(&block);
  }

  for ([[maybe_unused]] auto _ : state) {
    void* block = nullptr;
    take(&block);
    must(oss_release_mem(block));
  }
  for (void* block : live) must(oss_release_mem(block));
}
BENCHMARK(heap)->Arg(100)->Arg(100'000)->Unit(benchmark::kNanosecond);

// ---- What a waiting process costs.

int attached_process() {
  link_to<SemaphoreLink, semaphore_echo>();
  return partner<semaphore_echo>().pid();
}

int server() {
  PID owner = 0;
  HQUEUE queue = 0;
  must(oss_init());
  must(DosOpenQueue(&owner, &queue, oss::kRequestQueueName));
  return static_cast<int>(owner);
}

double resident_megabytes(int process) {
  const std::string status = support::read_file(text::format("/proc/%d/status", process));
  return std::stod(status.substr(status.find("VmRSS:") + 6)) * 1024 / 1e6;
}

double cpu_microseconds(int process) {
  clockid_t clock = 0;
  timespec used{};
  must(clock_getcpuclockid(process, &clock));
  clock_gettime(clock, &used);
  return static_cast<double>(used.tv_sec) * 1e6 + static_cast<double>(used.tv_nsec) / 1e3;
}

void resident(benchmark::State& state, int (*process)()) {
  for ([[maybe_unused]] auto _ : state) state.counters["MB"] = resident_megabytes(process());
}
BENCHMARK_CAPTURE(resident, client, attached_process)->Iterations(1);
BENCHMARK_CAPTURE(resident, server, server)->Iterations(1);

void idle(benchmark::State& state, int (*process)()) {
  const int id = process();
  std::this_thread::sleep_for(100ms);
  for ([[maybe_unused]] auto _ : state) {
    const double before = cpu_microseconds(id);
    std::this_thread::sleep_for(1s);
    state.counters["us"] = cpu_microseconds(id) - before;
  }
}
BENCHMARK_CAPTURE(idle, client, attached_process)->Iterations(1);
BENCHMARK_CAPTURE(idle, server, server)->Iterations(1);

}  // namespace

std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"Lock and unlock, against a robust shared mutex", "lock", "robust_mutex", 2.5},
      {"Semaphore round trip, against POSIX semaphores", "semaphores", "sem_t", 1.5},
      {"System-queue round trip, against two pipes", "queues", "pipes", 1.5},
      {"Heap block among 100,000, against among 100", "heap/100000", "heap/100", 2},
      {"Resident size of an attached process", "resident/client", "", 10},
      {"Resident size of the server", "resident/server", "", 10},
      {"CPU time of an attached process in an idle second", "idle/client", "", 0},
      {"CPU time of the server in an idle second", "idle/server", "", 0},
  };
}
