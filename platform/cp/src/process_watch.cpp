#include "process_watch.h"

#include <poll.h>
#include <sys/eventfd.h>

#include "futex.h"
#include "host_process.h"
#include "thread_control.h"

namespace cp {

struct ProcessWatch::Task {
  Descriptor ended;
  Descriptor dismissed;
  const std::atomic<u32>* word;
};

ProcessWatch::ProcessWatch(ProcessKey process, const std::atomic<u32>& word)
    : task_(new Task{end_notice(process), Descriptor(eventfd(0, EFD_CLOEXEC)), &word}),
      started_(task_->ended && task_->dismissed && start_helper(watch, task_.get(), &thread_)) {}

ProcessWatch::~ProcessWatch() {
  if (!started_) return;
  eventfd_write(task_->dismissed.get(), 1);
  pthread_join(thread_, nullptr);
}

void* ProcessWatch::watch(void* task) {
  const auto& [ended, dismissed, word] = *static_cast<const Task*>(task);
  pollfd events[] = {{dismissed.get(), POLLIN}, {ended.get(), POLLIN}};
  while (poll(events, 2, -1) <= 0) continue;

  // The word is not ours to change, so a waiter that was only about to sleep misses a wake-up.
  constexpr int kRepeatAfter = 20;
  for (; events[0].revents == 0; poll(events, 1, kRepeatAfter)) futex_wake_all(*word);
  return nullptr;
}

}  // namespace cp
