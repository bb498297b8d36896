// Where programs, libraries and message files are looked for.
#pragma once

#include <string>
#include <string_view>

#include "cp/errors.h"

namespace cp {

// Which of the two places comes first for a name without a path: the current directory, or the
// folder of this layer's libraries. With kSystemFirstSafeCurrent, for code, the current directory
// is looked in only when no other user could have put the file there: the file, and every folder on
// the way to it and to the name that leads to it, belong to the user or root and nobody else may
// write them, but for sticky folders, such as /tmp, above.
enum class SearchOrder { kCurrentFirst, kSystemFirstSafeCurrent };

// Adds the extension to a name that has none, and gives the result in UTF-8.
std::string file_name_of(std::string_view name, std::string_view extension);

// The real host path of a file that is named by a drive path or a bare name.
APIRET search_file(const char* name, std::string_view extension, SearchOrder order,
                   std::string* host_path);

}  // namespace cp
