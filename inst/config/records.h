// The data manager's definitions and records, as strings instead of buffers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvxcdm.h"

// Holds the data of an application, a person or an entry of an address book.
constexpr const char* kDescriptionSubkey = "DESCRIPTION";

struct Definition {
  std::string path;
  std::string storage_module;
  std::string title;

  // The dbinfo that CDM_WRITE takes.
  std::string record() const;
};

// The defined ids in ascending order; nothing when the data manager fails.
std::optional<std::vector<u32>> defined_databases(CDM_HANDLE handle);

CDM_RC read_definition(CDM_HANDLE handle, u32 id, Definition* definition);
CDM_RC write_definition(CDM_HANDLE handle, u32 id, std::string record);
CDM_RC delete_definition(CDM_HANDLE handle, u32 id);

// The whole answer of a cdm_read, however long it is.
CDM_RC read_whole(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action,
                  std::string* answer);

constexpr bool is_not_found(CDM_RC rc) {
  return rc == CDM_KEY_NOT_FOUND || rc == CDM_SUBKEY_NOT_FOUND;
}
