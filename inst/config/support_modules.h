// The list of configurable items that the support modules offer, and their configuration.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "config/results.h"
#include "kvxcdm.h"
#include "kvxmodule.h"

using LsmConfigDialog = decltype(&lsm_config_dialog);
using VsmConfigDialog = decltype(&vsm_config_dialog);

// One network of a communications module, or one video module.
struct config_element {
  std::string dll_name;      // in upper case, without .dll
  std::string network;       // empty for a video module
  bool owns_module = false;  // true for a module's first element, which unloads it
  std::string description;
  std::variant<LsmConfigDialog, VsmConfigDialog> config_entry;
  bool configured = false;  // set by the list dialog
  bool enabled = false;     // as stored when the list was made
  u32 module = 0;
  std::unique_ptr<config_element> next;
};

// Run the module's own dialog and store the outcome. They are called on the window thread.
CfgResult cfg_configure_lsm(HWND owner, const std::string& network, const std::string& description,
                            LsmConfigDialog dialog, CDM_HANDLE handle);
CfgResult cfg_configure_vsm(HWND owner, std::string& dll_name, VsmConfigDialog dialog,
                            CDM_HANDLE handle);

// Whether any network has a listener address stored.
bool cfg_has_listener(CDM_HANDLE handle);

// Tells the user that a module reported a system error. The window side provides it.
void show_module_system_error();
