// Where the configuration database keeps what concerns the support modules.
#pragma once

#include <string_view>

#include "config/databases.h"

// Keys whose subkeys are the modules' names. A video module's value is its configuration.
constexpr const char* kLinkModulesKey = "link_support_modules";
constexpr const char* kVideoModulesKey = "video_support_modules";

// The key whose subkeys are the networks' names, with their listener addresses as values.
constexpr const char* kListenersKey = "listener_ZYN-ORVCALLER";

// Subkeys of a network's name.
constexpr const char* kDllSubkey = "DLL";            // the name of its module
constexpr const char* kConfigSubkey = "CONFIG";      // its configuration
constexpr const char* kDisabledSubkey = "DISABLED";  // empty; there while it is disabled

// A video module's configuration begins with a word that is 0 while the module is disabled.
constexpr std::size_t kVideoFlagSize = sizeof(u32);

constexpr bool is_video_enabled(std::string_view configuration) {
  return configuration.size() >= kVideoFlagSize &&
         configuration.find_first_not_of('\0') < kVideoFlagSize;
}

// A module that asks for a larger buffer than this does not get it.
constexpr u32 kLargestModuleBuffer = 1024 * 1024;
