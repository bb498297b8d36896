#pragma once

#include <pthread.h>

#include <atomic>
#include <memory>

#include "cp/processes.h"

namespace cp {

// While it exists, a thread of its own waits for a process to end, and then wakes those who sleep
// on a word. The kernel cannot wait for both at once.
class ProcessWatch {
 public:
  ProcessWatch(ProcessKey process, const std::atomic<u32>& word);
  ProcessWatch(const ProcessWatch&) = delete;
  ProcessWatch& operator=(const ProcessWatch&) = delete;
  ~ProcessWatch();

  // False when the process is gone already, or the host cannot provide the means.
  bool started() const { return started_; }

 private:
  struct Task;
  static void* watch(void* task);

  std::unique_ptr<Task> task_;  // not on the stack of a thread that may be ended
  pthread_t thread_{};
  bool started_;
};

}  // namespace cp
