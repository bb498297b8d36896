// The OS services beside the host's own means of doing the same.

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/text.h"
#include "comparison.h"
#include "kvxoss.h"
#include "oss_protocol.h"
#include "support/process.h"
#include "support/sandbox.h"

using namespace std::chrono_literals;

namespace {

// Also takes POSIX results and comparisons, where 0 or false counts as success and anything else
// throws.
void must(OSS_RC rc) {
  if (rc != OSS_RC_OK) throw std::runtime_error(text::format("OSS rc %x", rc));
}

// Memory that every process of the root can map.
template <typename T>
T* map_shared(const char* name) {
  // The name alone decides what is shared: processes that ask for the same one under the same root
  // get the same bytes. A new file reads as zeros, and setting the same size again leaves the
  // contents as they are.
  const int file = open((support::root() / name).c_str(), O_RDWR | O_CREAT, 0600);
  if (ftruncate(file, sizeof(T)) != 0) throw std::runtime_error(name);
  void* const memory = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  // The mapping stays valid after its descriptor is closed.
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

// The operation is a template argument, so the compiler can build it into the loop for either
// side. The result is the mean for one pair, clock reads included.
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
  // The attributes give the mutex what the class promises: process-shared because it lies in
  // mapped memory, robust for a dead owner, recursive for a second lock by the same thread.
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
    // The handle is copied into the lambda, so the loop does not fetch it through the object each
    // time; the peer does likewise with its pointer.
    return time_round([handle = handle_] {
      must(oss_request_lock(handle, OSS_WAIT_FOREVER));
      must(oss_release_lock(handle));
    });
  }

  Nanoseconds time_peer() const {
    return time_round([mutex = mutex_] {
      const int locked = pthread_mutex_lock(mutex);
      // With EOWNERDEAD the lock is held, but its state is in doubt. Unlocking without this call
      // would make the mutex unusable for good.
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
  // Static, so that both registered benchmarks time the same lock and mutex, and these are created
  // once.
  static const LockAndPeer both;
  for ([[maybe_unused]] auto _ : state) {
    // The largest value there is, so that the first round replaces it.
    Nanoseconds lock = Nanoseconds::max();
    Nanoseconds peer = Nanoseconds::max();
    // Over seven rounds of, say, 3.1, 2.9 and then slower times, the figure stays 2.9: a disturbed
    // round cannot raise it.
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
  // Both ends run this same constructor. Each sends its own handle before it waits for the
  // other's; if both received first, neither would go on.
  explicit SemaphoreLink(const support::Channel& other) {
    must(oss_init());
    must(oss_create_sem(&in_, 0));
    other.send(in_);
    out_ = other.receive();
  }
  // Clearing the partner's semaphore lets its wait return.
  void send() const { must(oss_clear_sem(out_)); }
  void receive() const {
    must(oss_wait_sem(in_, OSS_WAIT_FOREVER));
    // Sets the semaphore again so that the next wait blocks. Nothing is lost by doing so after the
    // wait, because the partner clears it again only after this end has sent its answer.
    must(oss_set_sem(in_));
  }

 private:
  u32 in_ = 0;
  u32 out_ = 0;
};

class PosixSemaphoreLink {
 public:
  // The file is named after the owner's process, so the two ends have one each. The semaphore is
  // initialised, shared and at 0, before the number is sent, so the partner cannot post to it too
  // early.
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
  // An element without data, so the trip measures the queue and not the copying of a message.
  void send() const { must(oss_write_squeue(out_, 1, 0, nullptr, 0)); }
  void receive() const {
    u32 request = 0, size = 0, priority = 0, element = 0;
    void* data = nullptr;
    // Removes the element, so the queue is empty again before the next turn.
    must(oss_read_squeue(in_, &request, &size, &data, &priority, &element, OSS_QUEUE_REMOVE));
  }

 private:
  squeue_handle* in_ = nullptr;
  squeue_handle* out_ = nullptr;
};

class PipeLink {
 public:
  // Makes one pipe and tells the partner the process number and that of the write end. Opening
  // /proc/812/fd/5, for instance, gives the partner the write end of that very pipe, though the
  // two share no descriptors.
  explicit PipeLink(const support::Channel& other) {
    must(pipe2(own_, O_CLOEXEC));
    other.send(getpid());
    other.send(own_[1]);
    // Received in a statement of its own, because it was sent first and the order in which
    // function arguments are evaluated is not fixed.
    const u64 process = other.receive();
    out_ = open(text::format("/proc/%lu/fd/%lu", process, other.receive()).c_str(), O_WRONLY);
  }
  // A short or failed write makes the comparison true, which must() turns into an exception.
  void send() { must(write(out_, &element_, sizeof element_) != sizeof element_); }
  void receive() { must(read(own_[0], &element_, sizeof element_) != sizeof element_); }

 private:
  int own_[2] = {};
  int out_ = -1;
  // Gives the message the size of a queue element. Its contents do not matter, so one buffer
  // serves both directions.
  QueueElement element_;
};

// Receives before it sends, the reverse of round_trip, or both ends would send at once or wait for
// each other. The link is built once and the loop has no end.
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

// One link for each pair of types, kept between calls, since the library may run a benchmark
// function several times. The partner's constructor takes part in building it, so the two must use
// the same Link type.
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
// Much of a round trip passes in the partner or asleep, which this process's CPU time would not
// show; hence the wall clock.
BENCHMARK(round_trip<SemaphoreLink, semaphore_echo>)->Name("semaphores")->UseRealTime();
BENCHMARK(round_trip<PosixSemaphoreLink, posix_semaphore_echo>)->Name("sem_t")->UseRealTime();
BENCHMARK(round_trip<QueueLink, queue_echo>)->Name("queues")->UseRealTime();
BENCHMARK(round_trip<PipeLink, pipe_echo>)->Name("pipes")->UseRealTime();

// ---- The heap.

// Each pair frees a live block, chosen at random, and takes one of 1 to 24 bytes in its place,
// among live ones whose churn has left holes. The peer does the same with malloc and free, each
// behind a robust process-shared mutex. Both run the same loop with the same numbers in alternate
// rounds.
constexpr int kHeapPairsInRound = 100'000;
constexpr int kHeapRounds = 5;
constexpr u32 kLargestHeapBlock = 24;

template <typename Take, typename Release>
class Blocks {
 public:
  // After filling the slots it makes as many random exchanges as there are blocks, so that timing
  // starts on a heap that already has holes. The number of blocks must not be 0, as pair() takes a
  // remainder by it.
  Blocks(std::size_t live, Take take, Release release)
      : live_(live), take_(take), release_(release) {
    for (void*& block : live_) block = take_(next_size());
    for (std::size_t i = 0; i < live_.size(); ++i) pair();
  }
  ~Blocks() {
    for (void* block : live_) release_(block);
  }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;

  void pair() {
    void*& block = live_[random_() % live_.size()];
    // Releases before it takes, so the number of live blocks does not grow and the room just freed
    // can be used again.
    release_(block);
    block = take_(next_size());
  }

 private:
  // Gives 1 to 24 and never 0: a draw of 47 gives 24, and 48 gives 1.
  u32 next_size() { return 1 + random_() % kLargestHeapBlock; }

  std::vector<void*> live_;
  // Keeps its default seed, so the heap and its peer choose the same slots and sizes in the same
  // order.
  std::minstd_rand random_;
  Take take_;
  Release release_;
};

void* take_from_heap(u32 size) {
  void* block = nullptr;
  must(odm_alloc_mem(&block, size, __FILE__, __LINE__));
  return block;
}

void release_to_heap(void* block) { must(oss_release_mem(block)); }

// Just the mutex lies in shared memory; the blocks come from this process's own malloc.
class GuardedMalloc {
 public:
  GuardedMalloc() : mutex_(map_shared<pthread_mutex_t>("heap-mutex")) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(mutex_, &attributes);
  }

  void* take(u32 size) const {
    // Held until the function is left, so the mutex is also released when bad_alloc is thrown.
    const Held held(mutex_);
    void* const block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void release(void* block) const {
    const Held held(mutex_);
    std::free(block);
  }

 private:
  class Held {
   public:
    explicit Held(pthread_mutex_t* mutex) : mutex_(mutex) {
      const int locked = pthread_mutex_lock(mutex_);
      if (locked == EOWNERDEAD) pthread_mutex_consistent(mutex_);
      // A constructor that throws leaves no object to destroy, so a mutex that was not obtained is
      // not unlocked.
      if (locked != 0 && locked != EOWNERDEAD) throw std::runtime_error("robust mutex");
    }
    ~Held() { pthread_mutex_unlock(mutex_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    pthread_mutex_t* mutex_;
  };

  pthread_mutex_t* mutex_;
};

// Takes the blocks by reference, so each round goes on from the holes that the last one left.
template <typename Pair>
Nanoseconds time_heap_round(Pair& pairs) {
  const auto start = std::chrono::steady_clock::now();
  for (int pair_at = 0; pair_at < kHeapPairsInRound; ++pair_at) pairs.pair();
  return Nanoseconds(std::chrono::steady_clock::now() - start) / kHeapPairsInRound;
}

// Both sides are timed for each figure; `ours` says which one it reports.
void time_heap_beside_peer(benchmark::State& state, bool ours) {
  must(oss_init());
  // Static storage lets the two lambdas below use it without a capture.
  static const GuardedMalloc guarded;
  const auto take = [](u32 size) { return guarded.take(size); };
  const auto release = [](void* block) { guarded.release(block); };
  for ([[maybe_unused]] auto _ : state) {
    const std::size_t live = state.range(0);
    // Both sets are filled and churned before the first clock read, and released after the last
    // round, so neither counts.
    Blocks heap(live, take_from_heap, release_to_heap);
    Blocks peer(live, take, release);
    Nanoseconds heap_pair = Nanoseconds::max();
    Nanoseconds peer_pair = Nanoseconds::max();
    for (int round = 0; round < kHeapRounds; ++round) {
      heap_pair = std::min(heap_pair, time_heap_round(heap));
      peer_pair = std::min(peer_pair, time_heap_round(peer));
    }
    state.counters["ns"] = (ours ? heap_pair : peer_pair).count();
  }
}

void heap(benchmark::State& state) { time_heap_beside_peer(state, true); }
BENCHMARK(heap)->Arg(1'000)->Arg(1'000'000)->Iterations(1);

void guarded_malloc(benchmark::State& state) { time_heap_beside_peer(state, false); }
BENCHMARK(guarded_malloc)->Arg(1'000)->Arg(1'000'000)->Iterations(1);

// ---- What a waiting process costs.

int attached_process() {
  // Once the link exists, the partner has attached and sent its handle, so what is measured is a
  // process waiting on its semaphore.
  link_to<SemaphoreLink, semaphore_echo>();
  return partner<semaphore_echo>().pid();
}

// Opening the request queue tells who owns it, and that process is the server.
int server() {
  PID owner = 0;
  HQUEUE queue = 0;
  must(oss_init());
  must(DosOpenQueue(&owner, &queue, oss::kRequestQueueName));
  return static_cast<int>(owner);
}

double resident_megabytes(int process) {
  const std::string status = support::read_file(text::format("/proc/%d/status", process));
  // The kernel counts in units of 1,024 bytes, the result in millions: 9,000 kB are 9.216 MB.
  return std::stod(status.substr(status.find("VmRSS:") + 6)) * 1024 / 1e6;
}

// The clock covers the whole process with all its threads, and can be read from outside it. 2 s
// and 500,000 ns give 2,000,500 us.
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
  // Lets the work of starting and linking die down, so that it does not fall into the measured
  // second.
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

// The last four lines name no peer. Their limits are in the units of the counters: MB for the
// resident size and microseconds for the idle second, where 0 leaves room for no CPU time at all.
std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"Lock and unlock, against a robust shared mutex", "lock", "robust_mutex", 2.5},
      {"Semaphore round trip, against POSIX semaphores", "semaphores", "sem_t", 1.5},
      {"System-queue round trip, against two pipes", "queues", "pipes", 1.5},
      {"Heap block among 1,000, against guarded malloc", "heap/1000", "guarded_malloc/1000", 4},
      {"Heap block among 1,000,000, against guarded malloc", "heap/1000000",
       "guarded_malloc/1000000", 4},
      {"Resident size of an attached process", "resident/client", "", 10},
      {"Resident size of the server", "resident/server", "", 10},
      {"CPU time of an attached process in an idle second", "idle/client", "", 0},
      {"CPU time of the server in an idle second", "idle/server", "", 0},
  };
}
