/*
 * Makes a file name out of any title, finds a variant of it that is not taken in the folder, and
 * writes a file through a replacement that has to be opened, written and committed without error.
 */
#include "root_files.h"

#include "base/text.h"
#include "host/replacement.h"

namespace pm {
namespace {

namespace fs = std::filesystem;

// Leaves room for a number, an extension and the name of a replacement.
constexpr std::size_t kLongestStem = 200;

constexpr bool continues_character(char c) { return (c & 0xC0) == 0x80; }

std::string stem_for(std::string_view title) {
  // A cut inside a UTF-8 character moves back to its first byte: 100 characters of three bytes are
  // cut to 198 bytes, not 200.
  std::size_t length = std::min(title.size(), kLongestStem);
  while (length < title.size() && continues_character(title[length])) --length;

  std::string stem(title.substr(0, length));
  std::replace_if(stem.begin(), stem.end(), is_control, ' ');
  std::replace(stem.begin(), stem.end(), '/', '-');
  // A leading dot would hide the file, and ".." would name the parent folder.
  if (stem.empty() || stem.front() == '.') stem.insert(stem.begin(), '_');
  return stem;
}

}  // namespace

FolderLock::FolderLock(const fs::path& folder)
    : lock_(folder.parent_path() / ("." + folder.filename().string() + ".lock")) {}

fs::path free_path(const fs::path& folder, std::string_view title, std::string_view extension) {
  const std::string stem = stem_for(title);
  for (int number = 1;; ++number) {
    fs::path path = folder / (number == 1 ? stem : text::format("%s (%d)", stem.c_str(), number));
    path += extension;
    std::error_code error;
    // Links are not followed, so a dangling one counts as taken.
    if (!fs::exists(fs::symlink_status(path, error))) return path;
  }
}

bool write_whole_file(const fs::path& path, std::string_view content, FileKind kind) {
  host::Replacement file(path);
  return file.open(kind == FileKind::kRunnable) == NO_ERROR && file.write(content) == NO_ERROR &&
         file.commit() == NO_ERROR;
}

}  // namespace pm
