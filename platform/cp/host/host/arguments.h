#pragma once

#include <string>
#include <vector>

namespace host {

// The arguments, in UTF-8, that a program gets for an argument text in the code page or for null.
// The text is split at blanks outside double quotes.
std::vector<std::string> split_arguments(const char* text);

}  // namespace host
