// Searches a directory by a pattern. A search lists its names at the start, so files that are made
// while it is walked do not disturb it.

#include <dirent.h>

#include <algorithm>
#include <deque>
#include <map>

#include "base/text.h"
#include "code_page.h"
#include "cp/files.h"
#include "directory_names.h"
#include "host/guarded.h"
#include "host/root.h"

namespace {

using Names = std::deque<std::string>;

struct Searches {
  std::map<HDIR, Names> open;
  HDIR last = 0;
};

// When a * has taken too little, only the latest one needs to take more.
bool matches_wholly(std::wstring_view pattern, std::wstring_view name) {
  constexpr std::size_t kNone = std::wstring_view::npos;
  std::size_t in_pattern = 0;
  std::size_t in_name = 0;
  std::size_t after_star = kNone;
  std::size_t star_end = 0;
  while (in_name < name.size()) {
    const wchar_t wanted = in_pattern < pattern.size() ? pattern[in_pattern] : L'\0';
    if (wanted == L'*') {
      after_star = ++in_pattern;
      star_end = in_name;
    } else if (wanted == L'?' || wanted == name[in_name]) {
      ++in_pattern;
      ++in_name;
    } else if (after_star != kNone) {
      in_pattern = after_star;
      in_name = ++star_end;
    } else {
      return false;
    }
  }
  return pattern.find_first_not_of(L'*', in_pattern) == kNone;
}

// A name without a dot has an empty extension, which a pattern such as *.* matches.
bool matches(const std::wstring& pattern, const std::wstring& name) {
  return matches_wholly(pattern, name) ||
         (name.find(L'.') == std::wstring::npos && matches_wholly(pattern, name + L'.'));
}

bool is_normal_file(const std::string& directory, const cp::DirectoryEntry& entry) {
  if (entry.name.starts_with('.')) return false;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return entry.type == DT_REG;
  std::error_code error;
  return std::filesystem::is_regular_file(directory + "/" + entry.name, error);
}

// A name that no drive path can hold is still listed, with ? for what does not fit: opening it then
// fails, where leaving it out would lose the file in silence.
std::string listed_name(std::string name) {
  std::ranges::replace(name, '\\', '?');
  if (const std::optional<std::string> converted = host::from_utf8(name)) return *converted;
  std::ranges::replace_if(
      name, [](u8 byte) { return byte > '~'; }, '?');
  return name;
}

APIRET matching_names(const char* pattern, Names* names) {
  cp::FullPath path;
  if (const APIRET rc = cp::parse_path(pattern, &path)) return rc;
  if (path.names.empty()) return ERROR_NO_MORE_FILES;
  const std::wstring last = cp::folded(path.names.back());
  path.names.pop_back();

  cp::HostFile directory;
  if (const APIRET rc = cp::locate_directory(path, &directory)) return rc;
  std::vector<cp::DirectoryEntry> entries;
  if (const APIRET rc = cp::list_directory(directory.path, &entries)) return rc;

  std::vector<std::pair<std::wstring, std::string>> found;
  for (const cp::DirectoryEntry& entry : entries) {
    std::wstring key = cp::folded(entry.name);
    if (matches(last, key) && is_normal_file(directory.path, entry)) {
      found.emplace_back(std::move(key), entry.name);
    }
  }
  std::ranges::sort(found);
  for (const auto& [key, name] : found) names->push_back(listed_name(name));
  return NO_ERROR;
}

APIRET take_next(Names* names, FILEFINDBUF3* found) {
  if (names->empty()) return ERROR_NO_MORE_FILES;
  text::copy(found->achName, names->front());
  names->pop_front();
  return NO_ERROR;
}

}  // namespace

APIRET DosFindFirst(const char* pattern, HDIR* search, FILEFINDBUF3* found) {
  if (pattern == nullptr || search == nullptr || found == nullptr) return ERROR_INVALID_PARAMETER;
  Names names;
  if (const APIRET rc = matching_names(pattern, &names)) return rc;
  if (const APIRET rc = take_next(&names, found)) return rc;

  const host::Guarded<Searches> searches;
  if (*search == HDIR_CREATE) {
    *search = ++searches->last;
  } else if (!searches->open.contains(*search)) {
    return ERROR_INVALID_HANDLE;
  }
  searches->open[*search] = std::move(names);
  return NO_ERROR;
}

APIRET DosFindNext(HDIR search, FILEFINDBUF3* found) {
  if (found == nullptr) return ERROR_INVALID_PARAMETER;
  const host::Guarded<Searches> searches;
  const auto entry = searches->open.find(search);
  return entry != searches->open.end() ? take_next(&entry->second, found) : ERROR_INVALID_HANDLE;
}

APIRET DosFindClose(HDIR search) {
  return host::Guarded<Searches>()->open.erase(search) != 0 ? NO_ERROR : ERROR_INVALID_HANDLE;
}
