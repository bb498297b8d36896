// Looks messages up in a segment or a message file. Neither is trusted.

#include <fstream>
#include <optional>
#include <sstream>

#include "base/text.h"
#include "cp/system.h"
#include "search_path.h"

namespace {

// A segment holds three bytes of component, a u16 count at 3, u16 offsets of entries from 5 on,
// and the entries: number, length, then the text. Each u16 has its low byte first.
constexpr std::size_t kComponentLength = 3;
constexpr std::size_t kCountOffset = kComponentLength;
constexpr std::size_t kIndexOffset = kCountOffset + sizeof(u16);
constexpr std::size_t kEntryHeadSize = 2 * sizeof(u16);

constexpr char kErrorType = 'E';
constexpr char kNoMessageType = '?';

// 0 beyond the end.
u32 u16_at(std::string_view segment, std::size_t offset) {
  if (offset + sizeof(u16) > segment.size()) return 0;
  return static_cast<u8>(segment[offset]) | static_cast<u8>(segment[offset + 1]) << 8;
}

// With its type letter; empty when the segment lacks it.
std::string_view stored_text(std::string_view segment, u32 number) {
  // The count is at most 65535, which bounds the search even in a damaged segment. An empty
  // segment has a count of 0.
  for (std::size_t at = 0; at < u16_at(segment, kCountOffset); ++at) {
    const std::size_t entry = u16_at(segment, kIndexOffset + at * sizeof(u16));
    if (u16_at(segment, entry) != number) continue;
    const std::size_t length = u16_at(segment, entry + sizeof(u16));
    // An offset beyond the end reads as number 0 and so matches a request for message 0. This
    // returns before substr could throw for such an offset.
    if (entry + kEntryHeadSize + length > segment.size()) return {};
    return segment.substr(entry + kEntryHeadSize, length);
  }
  return {};
}

// An insert is never searched for marks itself, and a mark without an insert stays.
std::string with_inserts(std::string_view text, std::span<const std::string_view> inserts) {
  std::string result;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char next = at + 1 < text.size() ? text[at + 1] : '\0';
    // '1' gives 0, the first insert. With two inserts, "%3" fails the test below and both its
    // characters are copied.
    const std::size_t insert = next - '1';
    if (text[at] == '%' && next >= '1' && next <= '9' && insert < inserts.size()) {
      result += inserts[insert];
      ++at;
    } else {
      result += text[at];
    }
  }
  return result;
}

std::optional<std::string> look_up(std::string_view segment, u32 number,
                                   std::span<const std::string_view> inserts) {
  const std::string_view stored = stored_text(segment, number);
  // The first test guards the index of the second. A '?' entry counts as absent, so the caller
  // goes on to the message file.
  if (stored.empty() || stored[0] == kNoMessageType) return std::nullopt;
  const std::string body = with_inserts(stored.substr(1), inserts);
  if (stored[0] != kErrorType) return body;
  // Component "SYS" and number 5 give "SYS0005: " before the text.
  return std::string(segment.substr(0, kComponentLength)) + text::format("%04u: ", number) + body;
}

// Empty when there is none.
std::string read_message_file(const char* name) {
  std::string path;
  if (cp::search_file(name, ".MSG", cp::SearchOrder::kCurrentFirst, &path) != NO_ERROR) return {};
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

}  // namespace

APIRET DosGetMessage(std::span<const u8> segment, const char* file, u32 number,
                     std::span<const std::string_view> inserts, u32 limit, std::string* message) {
  if (message == nullptr) return ERROR_INVALID_PARAMETER;
  std::optional<std::string> found =
      look_up({reinterpret_cast<const char*>(segment.data()), segment.size()}, number, inserts);
  // The segment goes first, and the file is read only if that fails. The result is a copy, so it
  // outlives the file's content, which goes at the end of this statement.
  if (!found) found = look_up(read_message_file(file), number, inserts);

  *message = found.value_or(text::format("Message %u was not found.\r\n", number)).substr(0, limit);
  if (!found) return ERROR_MR_MID_NOT_FOUND;
  // Text of exactly `limit` characters fits; longer text has been delivered cut short.
  return found->size() > limit ? ERROR_MR_MSG_TOO_LONG : NO_ERROR;
}
