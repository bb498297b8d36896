// A video module whose dialog turns it on when it is off, and off when it is on.

#include <string_view>

#include "kvxmodule.h"

u32 vsm_query_name(char* buffer, u32* length) {
  constexpr std::string_view kName = "Camera";
  kName.copy(buffer, *length);
  *length = kName.size() + 1;
  return VSM_OK;
}

u32 vsm_config_dialog(HWND, u32 action, void* configuration, u32* length) {
  *length = sizeof(u32);
  if (action != VSM_QUERY_SIZE) *static_cast<u32*>(configuration) ^= 0x100;
  return VSM_OK;
}
