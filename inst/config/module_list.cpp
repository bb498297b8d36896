/*
 * Turns each loaded support module into elements of a ConfigList and later takes that list apart
 * again. Both builders ask the module for a length first and then let fetch call it with a buffer
 * of that size plus room for the enabled text. The communications builder makes one element per
 * network, the video builder one per module, and both look up the enabled state in the
 * configuration database. Exactly one element per module has owns_module set, which is what
 * cfg_free_config_list relies on to unload each library once.
 */
#include "config/module_list.h"

#include <optional>
#include <vector>

#include "base/scope_exit.h"
#include "base/text.h"
#include "characters.h"
#include "config/module_records.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utcfig.obj");

// Lets a module fill a buffer; nothing when it fails, or claims to have used more than there is.
template <typename Fill>
std::optional<std::string> fetch(std::size_t size, Fill fill) {
  if (size > kLargestModuleBuffer) return std::nullopt;
  std::string buffer(size, '\0');
  u32 length = size;
  // The module gets the buffer size in length and overwrites it with what it used. The buffer is
  // returned at full size, its unused rest still zero, so callers look for the terminator
  // themselves.
  if (fill(buffer.data(), &length) != 0 || length > size) return std::nullopt;
  return buffer;
}

// Empty when the module fails, or its list is not closed inside the buffer.
std::vector<std::string> query_networks(LsmQueryNetwork query) {
  u32 size = 0;
  if (query(nullptr, LSM_NETWORKS_LENGTH, nullptr, &size) != LSM_OK) return {};
  const std::optional<std::string> block = fetch(size, [query](char* buffer, u32* length) {
    return query(nullptr, LSM_NETWORKS, buffer, length);
  });
  // Each name ends with a null and one more null closes the list: NET1 and NET2 take 4+1+4+1+1 =
  // 11 bytes. Without the closing pair, splitting the block could run to its end without finding
  // where the list stops.
  if (!block || !text::contains(*block, std::string(2, '\0'))) return {};
  const std::vector<std::string_view> names = text::names_in(*block);
  // The names are views into the block, which dies on return, so they are copied into strings.
  return {names.begin(), names.end()};
}

std::optional<std::string> describe_network(LsmQueryNetwork query, const std::string& network,
                                            std::size_t spare) {
  char nothing = '\0';
  u32 needed = 0;
  // The limit is checked before spare is added, which keeps the sum below from growing out of
  // range.
  if (query(network.c_str(), LSM_DESCRIPTION_LENGTH, &nothing, &needed) != LSM_OK ||
      needed > kLargestModuleBuffer) {
    return std::nullopt;
  }

  u32 rc = LSM_OK;
  const std::size_t size = needed + spare;
  const std::optional<std::string> block = fetch(size, [&](char* buffer, u32* length) {
    // rc is kept for the trace below. It stays LSM_OK when fetch itself refuses the size or the
    // length that the module claims.
    return rc = query(network.c_str(), LSM_DESCRIPTION, buffer, length);
  });
  if (block) return std::string(text::in_field(*block));
  kTrace.error().value("Failed to get description, rc", rc);
  // A network whose description cannot be fetched is still listed, under its own name. With needed
  // 20 and spare 9 the name is cut to 28 bytes, the room that a description and its null would
  // have had.
  return network.substr(0, size - 1);
}

bool is_network_enabled(CDM_HANDLE handle, const std::string& network) {
  const auto read = [&](const char* subkey, std::string* value) {
    return read_whole(handle, kConfigDatabase.id, network.c_str(), subkey, CDM_DATA, value) ==
           CDM_OK;
  };
  std::string value;
  // The marker is an empty record, so its presence alone counts and its value is ignored. It is
  // tested first, because a disabled network keeps its configuration.
  if (read(kDisabledSubkey, &value)) {
    kTrace.note("this net is disabled");
    return false;
  }
  if (!read(kConfigSubkey, &value) || value.empty()) {
    kTrace.note("no config record");
    return false;
  }
  return true;
}

bool is_video_module_enabled(const std::string& dll_name) {
  CDM_HANDLE handle = 0;
  if (cdm_initialise(&handle) != CDM_OK) return false;
  // Ends the session on each of the paths below, including those that find the module disabled.
  const ScopeExit detach([handle] { cdm_terminate(handle); });

  std::string stored;
  const CDM_RC rc =
      read_whole(handle, kConfigDatabase.id, kVideoModulesKey, dll_name.c_str(), CDM_DATA, &stored);
  // Covers a missing entry as well as the empty record that write_dll_name creates for a module
  // that has not been configured yet.
  if (stored.empty()) {
    kTrace.note("no entry in kvxconf - forget it");
  } else if (rc != CDM_OK || stored.size() < kVideoFlagSize) {
    kTrace.note("this VSM is disabled");
  } else if (!is_video_enabled(stored)) {
    kTrace.note("vsm disabled");
  } else {
    return true;
  }
  return false;
}

CfgResult not_listed(const char* reason, const std::string& name) {
  kTrace.error().text(reason, name);
  return CFG_FAILED;
}

}  // namespace

void ConfigList::append(config_element element) {
  // Refers to the pointer that the new element must hang from: head for an empty list, otherwise
  // next of the last element. tail may move only after that pointer is filled.
  std::unique_ptr<config_element>& link = tail != nullptr ? tail->next : head;
  link = std::make_unique<config_element>(std::move(element));
  tail = link.get();
}

CfgResult cfg_build_lsm_list(LsmQueryNetwork query, LsmConfigDialog dialog, ConfigList& list,
                             const std::string& dll_name, u32 module,
                             const std::string& enabled_text, CDM_HANDLE handle) {
  const auto call = kTrace.enter();
  // Collected here first, so that a failure at a later network leaves the caller's list as it was.
  // DLL records already written for earlier networks stay in the database.
  std::vector<config_element> elements;
  for (const std::string& network : query_networks(query)) {
    kTrace.text("Network", network);
    if (cdm_write(handle, kConfigDatabase.id, network.c_str(), kDllSubkey, dll_name.c_str(),
                  dll_name.size() + 1) != CDM_OK) {
      return not_listed("Failed to record network", network);
    }
    const auto description = describe_network(query, network, enabled_text.size());
    if (!description) return not_listed("Failed to get description length", network);
    elements.push_back({.dll_name = dll_name,
                        .network = network,
                        .owns_module = elements.empty(),
                        .description = *description,
                        .config_entry = dialog,
                        .enabled = is_network_enabled(handle, network),
                        .module = module});
  }
  if (elements.empty()) return not_listed("Failed to get networks", dll_name);

  for (config_element& element : elements) list.append(std::move(element));
  return CFG_OK;
}

CfgResult cfg_build_vsm_list(VsmQueryName query, VsmConfigDialog dialog, ConfigList& list,
                             const std::string& dll_name, const std::string& enabled_text,
                             u32 module) {
  const auto call = kTrace.enter();
  char nothing = '\0';
  u32 needed = 0;
  // Only asks for the length. The call inside fetch decides whether the module is listed.
  query(&nothing, &needed);
  const std::optional<std::string> block = fetch(needed + enabled_text.size(), query);
  if (!block) return not_listed("Failed to get description", dll_name);

  list.append({.dll_name = dll_name,
               .owns_module = true,
               .description = std::string(text::in_field(*block)),
               .config_entry = dialog,
               .enabled = is_video_module_enabled(dll_name),
               .module = module});
  return CFG_OK;
}

void cfg_free_config_list(std::unique_ptr<config_element> head) {
  const auto call = kTrace.enter();
  // The rest of the list is detached before the old head is destroyed, so a long list is freed in
  // a loop and not by nested destructors. Elements of one module share its library, so no
  // config_entry may be called once this has begun.
  for (; head; head = std::move(head->next)) {
    if (head->owns_module) oss_free_library(head->module);
  }
}

// The state is a parameter and not read from the element, so a caller can show one that differs
// from element.enabled.
std::string cfg_list_line(const config_element& element, bool enabled,
                          const std::string& enabled_text, std::size_t limit) {
  return cut(element.description + (enabled ? enabled_text : ""), limit);
}
