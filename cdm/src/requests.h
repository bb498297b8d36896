// What the two built-in storage modules have in common: which requests they accept, and how their
// answers reach the caller.
#pragma once

#include <string>
#include <string_view>

#include "kvxdsm.h"

namespace cdm {

// These fail for a null name.
std::string_view key_name(const char* key);
std::string_view subkey_name(const char* subkey);

// The arguments of a write. Fails unless they can be stored whole and listed afterwards.
struct NewValue {
  struct Limits {
    std::size_t name;
    std::size_t value;
  };

  NewValue(const char* key_text, const char* subkey_text, const void* data, u32 len, Limits limits);

  std::string_view key;
  std::string_view subkey;
  std::string_view value;
};

// Names with their NULs, closed by an empty name.
class NameList {
 public:
  // Fails for an empty name, which would hide all that follow.
  void add(std::string_view name);
  std::string_view bytes() const { return {names_.c_str(), names_.size() + 1}; }

 private:
  std::string names_;
};

// Delivers the answer to a read in the form that the action's flags ask for.
CDM_RC deliver(std::string_view answer, u32 action, void* buf, u32* len);

// The answer of dsm_query_name.
void deliver_module_name(std::string_view name, char* buf, u32* len);

}  // namespace cdm
