// What the trace and the error log have in common.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/types.h"

namespace oss {

// When, by whom and where a line is written.
struct LinePrefix {
  std::string date;  // 21-05-1994
  std::string time;  // 09:30:05
  PID process;
  TID thread;
  std::string location;  // ossque168 for line 168 of ossque.c
};

LinePrefix ras_build_prefix(const char* file, u32 line);

using Stream = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Null when the file cannot be opened.
Stream open_file(const char* path, const char* mode);

// The same for the trace file and the error log, which often lie in a folder that others may write
// to: null unless the name is that of a regular file of the user's own, or of none; a new one is
// private to the user.
Stream open_log_file(const char* path, const char* mode);

// Writes the text and closes the stream. False when the stream is null or not all was written.
bool write_and_close(Stream stream, std::string_view text);

}  // namespace oss
