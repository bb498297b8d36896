// Texts in the user profile, which are stored with their NUL.
#pragma once

#include <optional>
#include <string>

#include "base/text.h"
#include "kvxoss.h"

// Nothing when the entry is missing, cannot be read or holds more than `size` bytes.
inline std::optional<std::string> read_profile_text(const std::string& application,
                                                    const std::string& key, u32 size) {
  std::string buffer(size, '\0');
  if (oss_query_profile_data(application.c_str(), key.c_str(), &size, buffer.data()) != OSS_RC_OK) {
    return std::nullopt;
  }
  return std::string(text::in_field(buffer));
}

inline OSS_RC write_profile_text(const std::string& application, const std::string& key,
                                 const std::string& value) {
  return oss_set_profile_data(application.c_str(), key.c_str(), value.size() + 1, value.c_str());
}
