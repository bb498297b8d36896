/*
 * Reads a whole stream into memory and cuts it into lines, so that a read error can be told from
 * the end of the file before any line is handed out.
 */
#include "text_file.h"

#include <algorithm>
#include <array>

namespace {

std::optional<std::string> read_all(std::FILE* stream) {
  std::string content;
  std::array<char, 4096> block{};
  OSS_RC rc = OSS_RC_OK;
  while (rc == OSS_RC_OK) {
    u32 count = 0;
    rc = oss_fread(block.data(), 1, block.size(), stream, &count);
    // The last block can arrive together with the end-of-file code, so its bytes are added before
    // the code is examined.
    content.append(block.data(), count);
  }
  if (rc != OSS_RC_END_OF_FILE) return std::nullopt;
  return content;
}

}  // namespace

std::string_view skip_separators(std::string_view text) {
  // With no other character found, npos is cut down to the size, which gives an empty view; substr
  // would throw on npos.
  return text.substr(std::min(text.find_first_not_of(kSeparators), text.size()));
}

Stream open_file(const std::string& path, const char* mode) {
  std::FILE* stream = nullptr;
  oss_fopen(&stream, path.c_str(), mode);
  return Stream(stream);
}

std::optional<std::vector<std::string>> read_lines(std::FILE* stream, std::size_t longest) {
  const std::optional<std::string> content = read_all(stream);
  if (!content) return std::nullopt;

  std::vector<std::string> lines;
  for (std::string_view rest = *content; !rest.empty() && rest.front() != kEndOfFileMark;) {
    // With longest 3, "abcde\n" comes as "abc" and "de\n". Zero is not allowed, as the loop would
    // never advance.
    std::string_view line = rest.substr(0, longest);
    if (const auto end = line.find('\n'); end != std::string::npos) line = line.substr(0, end + 1);
    lines.emplace_back(line);
    rest.remove_prefix(line.size());
  }
  return lines;
}
