#include "library_data.h"

#include "cp/memory.h"

namespace oss {

SharedData& shared() {
  static SharedData* const data = [] {
    auto* const common = cp::shared_data<SharedData>("KVXOSS");
    // Without a usable root the process is on its own: nothing is traced and oss_init fails.
    return common != nullptr ? common : new SharedData{};
  }();
  return *data;
}

}  // namespace oss
