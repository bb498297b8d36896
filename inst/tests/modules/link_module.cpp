// A communications module with two networks, which has no description for the second.

#include <string_view>

#include "kvxmodule.h"

using namespace std::string_view_literals;

u32 lsm_query_name(char*, u32*) { return LSM_OK; }

u32 lsm_query_network(const char* network, u32 action, char* buffer, u32* length) {
  if (action == LSM_DESCRIPTION && network != "RING"sv) return LSM_SYSTEM_ERROR;
  // Without a network the answer is the list of names, each closed by a NUL and the list by one
  // more. The sv literals keep these NULs in the size.
  const std::string_view answer = network == nullptr ? "RING\0WIRE\0\0"sv : "Ring network\0"sv;
  if (action == LSM_NETWORKS || action == LSM_DESCRIPTION) answer.copy(buffer, *length);
  *length = answer.size();
  return LSM_OK;
}

u32 lsm_config_dialog(HWND, const char*, u32 action, void*, u32* address_length, void*,
                      u32* configuration_length, u32* enabled) {
  *address_length = *configuration_length = 1;
  // Every action but the size query reports the module as enabled.
  if (action != LSM_QUERY_SIZES) *enabled = 1;
  return LSM_OK;
}
