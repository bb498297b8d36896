// TESTCFG$, the device that tells the machine's bus type.

#include <set>

#include "base/text.h"
#include "cp/system.h"
#include "host/guarded.h"
#include "host/root.h"

namespace {

constexpr u32 kConfigurationCategory = 0x80;
constexpr u32 kQueryBusType = 0x60;
constexpr u32 kIsaBus = 0;
constexpr u32 kMicroChannelBus = 1;

struct Devices {
  std::set<HFILE> open;
  HFILE last = 0;
};

}  // namespace

APIRET DosOpen(const char* device, HFILE* handle) {
  if (device == nullptr || handle == nullptr) return ERROR_INVALID_PARAMETER;
  if (text::upper(device) != "TESTCFG$") return ERROR_FILE_NOT_FOUND;
  const host::Guarded<Devices> devices;
  *handle = ++devices->last;
  devices->open.insert(*handle);
  return NO_ERROR;
}

APIRET DosDevIOCtl(HFILE handle, u32 category, u32 function, std::span<const u32> parameters,
                   std::span<u32> answer) {
  if (!host::Guarded<Devices>()->open.contains(handle)) return ERROR_INVALID_HANDLE;
  if (category != kConfigurationCategory || function != kQueryBusType)
    return ERROR_INVALID_FUNCTION;
  if (parameters.empty() || parameters[0] != 0 || answer.empty()) return ERROR_INVALID_PARAMETER;
  answer[0] = host::machine().micro_channel ? kMicroChannelBus : kIsaBus;
  return NO_ERROR;
}

APIRET DosClose(HFILE handle) {
  return host::Guarded<Devices>()->open.erase(handle) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
