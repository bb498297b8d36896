// The names of the actions in the trace.
#pragma once

#include <iterator>
#include <string>

#include "kvxcdm.h"

namespace cdm {

inline constexpr const char* kActionNames[] = {"CDM_SUBKEY",  "CDM_KEY",    "CDM_DATA",
                                               "CDM_SUBKEYS", "CDM_KEYS",   "CDM_READ",
                                               "CDM_WRITE",   "CDM_DELETE", "CDM_DATABASES"};

inline std::string action_name(u32 action) {
  return action < std::size(kActionNames) ? kActionNames[action] : "?";
}

// For the calls that take the flag CDM_LENGTH.
inline std::string flagged_action_name(u32 action) {
  const u32 plain = action & ~CDM_LENGTH;
  if (plain == action || plain >= std::size(kActionNames)) return action_name(action);
  return action_name(plain) + "|CDM_LENGTH";
}

}  // namespace cdm
