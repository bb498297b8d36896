// Reply queues and system queues take the numbers in their names from one counter.
#pragma once

#include <string>

#include "handles.h"
#include "library_data.h"

namespace oss {

inline CallResult take_queue_number(u32* number) {
  const MutexLock lock(shared().hmtxQueueName);
  if (lock.held()) *number = shared().u32_queue_number++;
  return lock.result();
}

inline std::string queue_name(u32 number) { return kNumberedQueuePrefix + std::to_string(number); }

inline std::string queue_event_name(u32 number) {
  return R"(\SEM32\KVX\)" + std::to_string(number);
}

}  // namespace oss
