#include "library_data.h"

#include <mutex>

#include "cp/memory.h"

namespace oss {
namespace {

SharedData* open_shared_data() {
  auto* const common = cp::shared_data<SharedData>("KVXOSS");
  // Without a usable root the process is on its own: nothing is traced and oss_init fails.
  return common != nullptr ? common : new SharedData{};
}

}  // namespace

SharedData& shared() {
  // A forked child inherits the address, but the block lives only while those who asked for it
  // do, so the child asks for it too.
  static constinit std::atomic<SharedData*> data = nullptr;
  static constinit std::atomic<cp::ProcessKey> asked_by = cp::kNoProcess;
  static std::mutex asking;
  const cp::ProcessKey self = cp::this_process();
  if (asked_by.load(std::memory_order_acquire) != self) {
    const std::scoped_lock lock(asking);
    if (asked_by.load() != self) {
      data = open_shared_data();
      asked_by.store(self, std::memory_order_release);
    }
  }
  return *data.load(std::memory_order_relaxed);
}

void ProcessData::forget_inherited() {
  attached_as = cp::kNoProcess;
  u32_in_exit_list = 0;
  hqueOSSin = hqueOSSout = hqueOSSin_p = 0;
  p_OSS_base = p_OSS_lists_base = heap = nullptr;
  unanswering_server = cp::kNoProcess;
}

}  // namespace oss
