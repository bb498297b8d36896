// The way from / to the root, which no other user may be able to change.
#pragma once

#include <filesystem>

namespace host {

// The real path of `folder`, making the folders that are missing, private, on the way. Empty when
// the folder or any on the way to it could be changed by another user, as then the root that it
// stands for could be swapped after this check; standard error then says so in one line.
std::filesystem::path trusted_folder(const std::filesystem::path& folder);

}  // namespace host
