// The error log: numbered messages for the user or the administrator.

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <span>
#include <string>
#include <vector>

#include "base/text.h"
#include "cp/system.h"
#include "handles.h"
#include "inserts.h"
#include "library_data.h"
#include "log_files.h"
#include "messages.h"
#include "trace.h"

using namespace oss;

namespace {

constexpr u32 kMostInserts = 8;
constexpr u32 kLongestMessage = 511;
constexpr std::size_t kLongestInsertText = 799;

// A log that is longer than this starts afresh.
constexpr long kLongestLog = 65536;

// A message comes back as in "KVX1051: 01 An unexpected...": a head, the category and the text.
constexpr std::size_t kHeadLength = 9;
constexpr std::size_t kCategoryLength = 2;

// Lines are broken at the first blank from these columns on.
constexpr std::size_t kFirstLineWidth = 40;
constexpr std::size_t kLineWidth = 60;

constexpr std::string_view kLineEnd = "\r\n";

struct Entry {
  std::string explanation;
  std::string message;
};

// False when the table has no such message; *message then says so.
bool look_up(u32 number, std::span<const std::string_view> inserts, std::string* message) {
  // Loaded at the first look-up and never destroyed, so that messages can still be found while
  // static objects are being torn down.
  static const auto& segment = *new std::vector<u8>(message_segment());
  const APIRET code =
      DosGetMessage(segment, kMessageFile, number, inserts, kLongestMessage, message);
  if (code == ERROR_MR_MSG_TOO_LONG) {
    // The text was cut off, so its last two characters give way to the line end that a whole
    // message has.
    message->replace(message->size() - kLineEnd.size(), kLineEnd.size(), kLineEnd);
  } else if (code != NO_ERROR) {
    return false;
  }
  // Callers take substrings from positions 9 and 11, which are sure to exist only in a message
  // longer than 11 characters.
  return message->size() > kHeadLength + kCategoryLength;
}

// A category whose message holds only its digits, such as 08, explains nothing.
std::string explanation_of(std::string_view category_digits) {
  u32 category = 0;
  // Without digits the category stays 0, which means no explanation.
  std::from_chars(category_digits.begin(), category_digits.end(), category);
  std::string explanation;
  if (category == 0 || !look_up(kFirstMessage + category, {}, &explanation)) return "";
  if (explanation.substr(kHeadLength + kCategoryLength) == kLineEnd) return "";
  // One more is skipped for the blank after the digits: in "KVX1051: 01 An unexpected..." the text
  // begins at position 12.
  return explanation.substr(kHeadLength + kCategoryLength + 1);
}

void break_lines(std::string& message) {
  for (std::size_t blank = message.find(' ', kFirstLineWidth); blank != std::string::npos;
       blank = message.find(' ', blank + kLineWidth)) {
    // The blank becomes two characters. If it was at 45, the new line starts at 47 and the next
    // search at 105, which is 58 characters into that line.
    message.replace(blank, 1, kLineEnd);
  }
}

Entry compose(u32 number, std::span<const std::string_view> inserts) {
  Entry entry;
  // A message that was not found is still logged, with the text that look_up left, but without
  // explanation or line breaks.
  if (!look_up(number, inserts, &entry.message)) return entry;
  entry.explanation = explanation_of(entry.message.substr(kHeadLength, kCategoryLength));
  entry.message.erase(kHeadLength, kCategoryLength);
  break_lines(entry.message);
  // Pairs with the "\n" that write_entry appends.
  entry.message += '\r';
  return entry;
}

Stream open_log() {
  const char* const name = shared().error_file.data();
  Stream log = open_log_file(name, "ab");
  if (log == nullptr) return log;
  // Where a stream opened for appending first stands is up to the C library, so the end is sought
  // before the length is read. The length is checked before writing, so one entry may carry the
  // log past the limit.
  std::fseek(log.get(), 0, SEEK_END);
  if (std::ftell(log.get()) <= kLongestLog) return log;
  log.reset();
  return open_log_file(name, "wb");
}

bool write_entry(const Entry& entry, const LinePrefix& prefix) {
  std::string lines;
  if (shared().error_header_due) {
    lines = "\r\nORV/2 " KVX_VERSION_LABEL "\r\n" + std::string(79, '-') + "\r\n\r\n";
  }
  lines += entry.explanation + prefix.date + "  " + prefix.time + "  " + entry.message + "\n";
  if (!write_and_close(open_log(), lines)) return false;
  // Cleared only after a successful write, so that a failed one leaves the header due for the next
  // entry.
  shared().error_header_due = false;
  return true;
}

}  // namespace

OSS_RC oss_log_error(u32 message, const char* file, u32 line, char /*type*/, u32 count,
                     const char* inserts, u32 /*reserved*/) {
  if (count > kMostInserts || (count > 0 && inserts == nullptr)) return OSS_RC_INVALID_PARAMETER;
  const LinePrefix prefix = ras_build_prefix(file, line);
  std::vector<std::string> shown;
  // The inserts lie one after another, each with its NUL: for "ab" and "c" the pointer moves on by
  // 3, then by 2.
  for (u32 at = 0; at < count; ++at) inserts += shown.emplace_back(inserts).size() + 1;
  // The location comes first, so the caller's inserts start at the second place, and the table has
  // at most nine entries.
  std::vector<std::string_view> table{prefix.location};
  // The views point into the strings of `shown`, which must therefore not grow any more from here
  // on.
  for (std::string& insert : shown) table.emplace_back(insert = escaped(insert));
  const Entry entry = compose(message, table);

  const MutexLock lock(shared().hmtxErrorFile);
  // Not through orc_map_os2_rc, which would log an unlisted code and so come back here.
  if (!lock.held()) return listed_rc(lock.result().code).value_or(OSS_RC_GENERAL_FAILURE);
  if (!write_entry(entry, prefix)) return OSS_RC_WRITE_ERROR;
  trace_text(kEveryComponent, file, line, entry.message);
  return OSS_RC_OK;
}

u32 oss_log_standard_error(u32 message, const char* file, u32 line, u32 code, const char* text) {
  // Two inserts parted by a NUL: the text, then the code, where 5 becomes 0x000005.
  const std::string inserts =
      std::string(text != nullptr ? text : "") + '\0' + text::format("%#08lx", u64{code});
  oss_log_error(message, file, line, 'E', 2, inserts.c_str(), 0);
  return code;
}

OSS_RC oss_printf_error(u32 message, const char* file, u32 line, const char* format, ...) {
  std::string inserts;
  if (format != nullptr) {
    va_list arguments;
    va_start(arguments, format);
    inserts = text::vformat(format, arguments).substr(0, kLongestInsertText);
    va_end(arguments);
  }
  // Each bar parts two inserts, also one that came from an argument: "a|b" counts as 2. With more
  // than seven bars oss_log_error refuses the call and logs nothing. A null format gives one empty
  // insert.
  const u32 count = 1 + std::ranges::count(inserts, '|');
  std::ranges::replace(inserts, '|', '\0');
  return oss_log_error(message, file, line, 'E', count, inserts.c_str(), 0);
}
