// Builds the list of what the loaded support modules offer for configuration.
#pragma once

#include <memory>
#include <string>

#include "config/support_modules.h"

using LsmQueryNetwork = decltype(&lsm_query_network);
using VsmQueryName = decltype(&vsm_query_name);

struct ConfigList {
  std::unique_ptr<config_element> head;
  config_element* tail = nullptr;

  void append(config_element element);
};

// Append an element for each network of a communications module, or one for a video module. With
// CFG_OK the list owns the module; with CFG_FAILED it is unchanged, and the module still the
// caller's.
CfgResult cfg_build_lsm_list(LsmQueryNetwork query, LsmConfigDialog dialog, ConfigList& list,
                             const std::string& dll_name, u32 module,
                             const std::string& enabled_text, CDM_HANDLE handle);
CfgResult cfg_build_vsm_list(VsmQueryName query, VsmConfigDialog dialog, ConfigList& list,
                             const std::string& dll_name, const std::string& enabled_text,
                             u32 module);

// The line that the list dialog shows for an element, of at most `limit` bytes.
std::string cfg_list_line(const config_element& element, bool enabled,
                          const std::string& enabled_text, std::size_t limit);

// Releases the elements and unloads their modules.
void cfg_free_config_list(std::unique_ptr<config_element> head);
