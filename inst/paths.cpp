#include "paths.h"

#include "characters.h"
#include "cp/files.h"
#include "kvxutil.h"

bool ends_in_backslash(const std::string& path) {
  return !path.empty() && directory_of(path) == path;
}

std::string without_final_backslash(const std::string& path) {
  return ends_in_backslash(path) ? path.substr(0, path.size() - 1) : path;
}

std::string directory_of(const std::string& path) {
  std::size_t walked = 0;
  std::size_t length = 0;
  for (const std::string& character : characters_of(path)) {
    walked += character.size();
    if (character == "\\") length = walked;
  }
  return path.substr(0, length);
}

bool ensure_directory(const std::string& path) {
  return co_isdir(path.c_str()) || co_mkdir(path.c_str());
}

std::vector<std::string> files_matching(const std::string& pattern) {
  std::vector<std::string> names;
  HDIR search = HDIR_CREATE;
  for (const char* name = co_getfirst(pattern.c_str(), &search); name != nullptr;
       name = co_getnext(&search)) {
    names.emplace_back(name);
  }
  return names;
}
