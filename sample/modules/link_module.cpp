// KVXLSMS, a sample communications module with two networks.

#include <cstring>

#include "base/text.h"
#include "kvxmodule.h"
#include "setting_dialog.h"

namespace {

constexpr u32 kHelpPanel = 7000;
constexpr u32 kAddressSize = 32;
constexpr u32 kConfiguration = 1;  // only the version of the address's layout
constexpr u32 kUnknown = 2;        // the result for an action or network that is not served

struct Network {
  std::string_view name;
  std::string_view description;
  const char* default_address;
};

constexpr Network kNetworks[] = {
    {"SAMPLE-LAN", "Local network", "WORKSTATION1"},
    {"SAMPLE-MODEM", "Modem", "555 0100"},
};

// The member pointer lets one search serve both keys: the network query looks up by name, the
// dialog by description. A null `wanted` is tested first, because comparing a string_view with it
// would read through the null pointer; it finds nothing.
const Network* find_network(std::string_view Network::*field, const char* wanted) {
  for (const Network& network : kNetworks) {
    if (wanted != nullptr && network.*field == wanted) return &network;
  }
  return nullptr;
}

// Each name carries its own NUL, and the one that deliver appends then closes the list. Here that
// is 11 + 13 = 24 characters, so tell_length reports 25.
std::string network_names() {
  std::string names;
  for (const Network& network : kNetworks) names.append(network.name).push_back('\0');
  return names;
}

u32 tell_length(std::string_view answer, u32* length) {
  *length = answer.size() + 1;
  return LSM_OK;
}

}  // namespace

u32 lsm_query_name(char* buffer, u32* length) { return deliver("Sample networks", buffer, length); }

u32 lsm_query_network(const char* network, u32 action, char* buffer, u32* length) {
  if (action == LSM_NETWORKS_LENGTH) return tell_length(network_names(), length);
  if (action == LSM_NETWORKS) return deliver(network_names(), buffer, length);

  // The two list actions have returned above, so only requests about one network need a known
  // name.
  const Network* found = find_network(&Network::name, network);
  if (found && action == LSM_DESCRIPTION_LENGTH) return tell_length(found->description, length);
  if (found && action == LSM_DESCRIPTION) return deliver(found->description, buffer, length);
  return kUnknown;
}

u32 lsm_config_dialog(HWND owner, const char* description, u32 action, void* address,
                      u32* address_length, void* configuration, u32* configuration_length,
                      u32* enabled) {
  const Network* network = find_network(&Network::description, description);
  if (network == nullptr) return kUnknown;
  *configuration_length = sizeof kConfiguration;
  // A size query ends here, before the address or configuration buffer is touched.
  if (action == LSM_QUERY_SIZES) {
    *address_length = kAddressSize;
    return LSM_OK;
  }

  const std::span field(static_cast<char*>(address), kAddressSize);
  const bool stored = action == LSM_SHOW_STORED;
  Setting setting{.caption = description,
                  .label = "Your address",
                  .value = std::string(stored ? text::in_field(field) : network->default_address),
                  .max_length = kAddressSize - 1,
                  .help_panel = kHelpPanel,
                  .may_delete = stored};
  const Choice choice = edit_setting(owner, setting);
  if (choice == kCancel) return LSM_CANCEL;
  if (choice == kDelete) return LSM_DELETE;

  // Only Enable and Disable get here, so Cancel and Delete leave the caller's two buffers as they
  // were. The length reported is the one in use, not the field's: "555 0100" gives 9 of 32.
  text::copy(field, setting.value);
  *address_length = setting.value.size() + 1;
  std::memcpy(configuration, &kConfiguration, sizeof kConfiguration);
  *enabled = choice == kEnable;
  return LSM_OK;
}
