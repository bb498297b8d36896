// Text files read line by line: the script and CONFIG.SYS.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvxoss.h"

constexpr char kEndOfFileMark = 0x1A;

// What separates the words of a line. A line feed does not.
constexpr std::string_view kSeparators = " \r\t\f\v";

std::string_view skip_separators(std::string_view text);

struct StreamCloser {
  void operator()(std::FILE* stream) const { oss_fclose(stream); }
};
using Stream = std::unique_ptr<std::FILE, StreamCloser>;

// Null when the file cannot be opened.
Stream open_file(const std::string& path, const char* mode);

// The lines, each with its line end, before the first that begins with the end-of-file mark. One of
// more than `longest` characters comes in pieces. Nothing after a read error.
std::optional<std::vector<std::string>> read_lines(std::FILE* stream,
                                                   std::size_t longest = std::string::npos);
