// The names in a host directory, looked up without regard to case.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drives.h"

namespace cp {

struct DirectoryEntry {
  std::string name;
  unsigned char type;  // as readdir gives it
};

// Includes . and ..
APIRET list_directory(const std::string& directory, std::vector<DirectoryEntry>* entries);

// The name as the directory spells it; of several, the first in byte order. The cost does not grow
// with the directory when it is asked again, so filling a directory takes linear time.
std::optional<std::string> find_name(const HostFile& directory, const std::string& name);

}  // namespace cp
