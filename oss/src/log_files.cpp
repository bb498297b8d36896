/*
 * Builds the prefix of a log line and handles the files that lines go to. One reading of the clock
 * serves both date and time, so the two agree even at midnight. The open functions return an
 * owning stream or null, and write_and_close accepts either, so a failed open needs no check in
 * between.
 */
#include "log_files.h"

#include <charconv>
#include <ctime>
#include <initializer_list>
#include <iterator>

#include "base/text.h"
#include "cp/files.h"
#include "cp/processes.h"
#include "inserts.h"

namespace oss {
namespace {

// Keeps a line within the room that the fast-trace buffer leaves for it.
constexpr std::size_t kLongestModuleName = 128;

// At least `digits` digits, as "%02d" gives them: no formatter is needed for a line's prefix.
void append_number(std::string& text, int number, std::size_t digits) {
  // The longest int, -2147483648, takes 11 characters, so to_chars always has room.
  char written[16];
  const std::size_t length = std::to_chars(written, std::end(written), number).ptr - written;
  // With two digits asked for, 5 becomes 05, while 1994 is already longer and gets no zeros.
  text.append(digits > length ? digits - length : 0, '0').append(written, length);
}

std::string joined(std::initializer_list<int> numbers, char separator) {
  std::string text;
  for (const int number : numbers) {
    if (!text.empty()) text += separator;
    append_number(text, number, 2);
  }
  return text;
}

std::string ras_format_date(const std::tm& now) {
  // Months count from 0 and years from 1900, so 4 and 94 give 05 and 1994.
  return joined({now.tm_mday, now.tm_mon + 1, now.tm_year + 1900}, '-');
}

std::string ras_format_time(const std::tm& now) {
  return joined({now.tm_hour, now.tm_min, now.tm_sec}, ':');
}

std::string ras_format_location(std::string_view file, u32 line) {
  // Without a dot rfind gives npos, and the length limit alone applies.
  const std::string_view module = file.substr(0, std::min(file.rfind('.'), kLongestModuleName));
  return escaped(module) + std::to_string(line);
}

}  // namespace

LinePrefix ras_build_prefix(const char* file, u32 line) {
  const std::time_t seconds = std::time(nullptr);
  std::tm now{};
  localtime_r(&seconds, &now);
  LinePrefix prefix{.date = ras_format_date(now),
                    .time = ras_format_time(now),
                    .location = ras_format_location(file != nullptr ? file : "", line)};
  DosGetInfoBlocks(&prefix.thread, &prefix.process);
  return prefix;
}

Stream open_file(const char* path, const char* mode) {
  std::FILE* stream = nullptr;
  return {cp::open_stream(path, mode, &stream) == NO_ERROR ? stream : nullptr, std::fclose};
}

Stream open_log_file(const char* path, const char* mode) {
  std::FILE* stream = nullptr;
  return {cp::open_plain_stream(path, mode, &stream) == NO_ERROR ? stream : nullptr, std::fclose};
}

bool write_and_close(Stream stream, std::string_view text) {
  if (stream == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream.get()) == text.size();
  // The close comes first in the condition, so it happens even after a short write. It also
  // flushes, so its failure means lost text. Releasing the stream keeps its deleter from closing
  // it again.
  return std::fclose(stream.release()) == 0 && written;
}

}  // namespace oss
