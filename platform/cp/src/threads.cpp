/*
 * Starts and ends threads, lets them sleep and sets their priority, naming them by their place in
 * the thread table. A creator reserves the place and hands a Start record to the new thread, which
 * moves in before it runs the body. The creator waits for that, so the id it returns can be looked
 * up at once.
 */
#include "cp/threads.h"

#include <sys/resource.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "cp/processes.h"
#include "futex.h"
#include "thread_control.h"
#include "thread_table.h"

using namespace cp;

namespace {

constexpr i32 kHighestLevel = 31;

struct Start {
  Thread* place;
  void (*body)(void*);
  void* argument;
};

void* run(void* handed_over) {
  // The record is copied and freed in this one statement, so a thread ended inside its body leaves
  // none behind.
  const Start start = *std::unique_ptr<Start>(static_cast<Start*>(handed_over));
  occupy(*start.place);
  obey_orders();
  start.body(start.argument);
  return nullptr;
}

bool start_thread(const Start& start, std::size_t stack_size) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  std::size_t usual_size = 0;
  pthread_attr_getstacksize(&attributes, &usual_size);
  // The request can only raise the default size; 0 keeps the default.
  pthread_attr_setstacksize(&attributes, std::max(usual_size, stack_size));
  auto* handed_over = new Start(start);
  pthread_t thread{};
  const bool started = pthread_create(&thread, &attributes, run, handed_over) == 0;
  // No thread took the record over, so it is still owned here.
  if (!started) delete handed_over;
  pthread_attr_destroy(&attributes);
  return started;
}

// Each class spans four steps of niceness, from the host's default upwards.
int niceness_of(Priority priority) {
  // Class value 2 at level 17 gives -8 - 2 = -10.
  return -static_cast<int>(priority.priority_class) * 4 - priority.level / 8;
}

Thread* thread_or_caller(TID id) { return id == 0 ? &this_thread() : find_thread(id); }

}  // namespace

APIRET DosCreateThread(TID* thread, void (*body)(void*), void* argument, u32 stack_size) {
  if (thread == nullptr || body == nullptr) return ERROR_INVALID_PARAMETER;
  this_thread();  // the creator gets its own id first
  // A creator ended between reserving the place and starting the thread would leave it at
  // kStarting for good.
  const Unstoppable unstoppable;
  Thread* place = reserve_place();
  if (place == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  *thread = id_of(*place);
  if (!start_thread({place, body, argument}, stack_size)) {
    place->host_id = 0;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  while (place->host_id == Thread::kStarting) futex_wait(place->host_id, Thread::kStarting);
  return NO_ERROR;
}

APIRET DosKillThread(TID thread) {
  if (thread == kFirstThread) DosExit(EXIT_PROCESS, 0);
  Thread* victim = find_thread(thread);
  if (victim == nullptr) return ERROR_INVALID_THREADID;
  if (victim == &this_thread()) DosExit(EXIT_THREAD, 0);
  end_thread(*victim);
  return NO_ERROR;
}

APIRET DosSleep(u32 milliseconds) {
  this_thread();
  if (milliseconds == 0) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return NO_ERROR;
}

APIRET DosSetPriority(TID thread, Priority priority) {
  if (priority.priority_class > PRTYC_TIMECRITICAL || priority.level < 0 ||
      priority.level > kHighestLevel) {
    return ERROR_INVALID_PARAMETER;
  }
  const Thread* found = thread_or_caller(thread);
  if (found == nullptr) return ERROR_INVALID_THREADID;
  // Linux takes a thread id here and changes that one thread. For a caller without a place the
  // host id is 0, which also means the caller.
  setpriority(PRIO_PROCESS, found->host_id, niceness_of(priority));  // most users may not raise it
  return NO_ERROR;
}
