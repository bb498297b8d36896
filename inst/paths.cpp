#include "paths.h"

#include "cp/files.h"
#include "globals.h"
#include "kvxutil.h"
#include "pm/desktop.h"

namespace {

const char* next_character(const char* at) {
  return glb_dbcs ? WinNextChar(glb_hab, glb_country.codepage, glb_country.country, at) : at + 1;
}

}  // namespace

bool ends_in_backslash(const std::string& path) {
  return !path.empty() && directory_of(path) == path;
}

std::string without_final_backslash(const std::string& path) {
  return ends_in_backslash(path) ? path.substr(0, path.size() - 1) : path;
}

std::string directory_of(const std::string& path) {
  const char* end = path.c_str();
  for (const char* at = path.c_str(); *at != '\0'; at = next_character(at)) {
    if (*at == '\\') end = at + 1;
  }
  return {path.c_str(), end};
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
