// The names of the actions in the trace.
#pragma once

#include <iterator>

#include "kvxcdm.h"

namespace cdm {

inline const char* action_name(u32 action) {
  static constexpr struct {
    const char* plain;
    const char* with_length;
  } kNames[] = {
      {"CDM_SUBKEY", "?"},
      {"CDM_KEY", "?"},
      {"CDM_DATA", "CDM_DATA|CDM_LENGTH"},
      {"CDM_SUBKEYS", "CDM_SUBKEYS|CDM_LENGTH"},
      {"CDM_KEYS", "CDM_KEYS|CDM_LENGTH"},
      {"CDM_READ", "CDM_READ|CDM_LENGTH"},
      {"CDM_WRITE", "CDM_WRITE|CDM_LENGTH"},
      {"CDM_DELETE", "CDM_DELETE|CDM_LENGTH"},
      {"CDM_DATABASES", "CDM_DATABASES|CDM_LENGTH"},
  };
  const u32 code = action & ~CDM_LENGTH;
  if (code >= std::size(kNames)) return "?";
  return code == action ? kNames[code].plain : kNames[code].with_length;
}

}  // namespace cdm
