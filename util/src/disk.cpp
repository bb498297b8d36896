#include "kvxutil/disk.h"

#include <string>

#include "base/text.h"
#include "dbcs.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("codsk.obj");

// The names that searches give point into it.
FILEFINDBUF3 found;

void close_search(HDIR* search) {
  DosFindClose(*search);
  *search = HDIR_CREATE;
}

// The name that a step of the search found. A step that failed ends the search.
const char* name_found(APIRET rc, HDIR* search) {
  if (rc == NO_ERROR) return found.achName;
  kTrace.error().value("DOS FIND FIRST RC", rc);
  close_search(search);
  return nullptr;
}

// What stands in front of a path's last name: nothing, a drive, or directories and a separator.
std::string directory_part(const char* path) {
  const char* end = path;
  for (const char* at = path; *at != '\0'; at = util::next_char(at)) {
    if (*at == '\\' || *at == '/' || *at == ':') end = at + 1;
  }
  return {path, end};
}

}  // namespace

BOOL co_isdir(const char* path) {
  const auto call = kTrace.enter();
  if (!std::string_view(util::next_char(path)).starts_with(":\\")) return FALSE;

  FILESTATUS3 status{};
  return DosQueryPathInfo(path, &status) == NO_ERROR && (status.attrFile & FILE_DIRECTORY) != 0;
}

BOOL co_mkdir(const char* path) {
  const auto call = kTrace.enter();
  const char* end = util::find_char(path, '\\');
  // Behind a drive, the first backslash is the root's.
  if (text::contains(path, ":\\")) end = util::find_char(util::next_char(end), '\\');

  for (; *end != '\0'; end = util::find_char(end + 1, '\\')) {
    const std::string level(path, end);
    if (!co_isdir(level.c_str()) && DosCreateDir(level.c_str()) != NO_ERROR) {
      kTrace.error().note("Failed to create directory");
      return FALSE;
    }
  }
  return TRUE;
}

u32 co_get_curr_dir(char buffer[CO_CURR_DIR_SIZE]) {
  const auto call = kTrace.enter();
  const u32 drive = DosQueryCurrentDisk();
  char directory[CCHMAXPATH] = "";
  DosQueryCurrentDir(drive, directory, sizeof directory);
  text::copy({buffer, CO_CURR_DIR_SIZE}, text::format("%c:\\%s", 'A' + drive - 1, directory));
  return 0;
}

const char* co_getfirst(const char* pattern, HDIR* search) {
  const auto call = kTrace.enter();
  close_search(search);
  return name_found(DosFindFirst(pattern, search, &found), search);
}

const char* co_getnext(HDIR* search) {
  const auto call = kTrace.enter();
  return name_found(DosFindNext(*search, &found), search);
}

u32 co_directory_size(const char* pattern) {
  const auto call = kTrace.enter();
  const std::string directory = directory_part(pattern);
  u32 total = 0;
  HDIR search = HDIR_CREATE;
  for (const char* name = co_getfirst(pattern, &search); name; name = co_getnext(&search)) {
    u32 size = 0;
    if (co_file_size(&size, (directory + name).c_str()) == CO_FILE_OK) total += size;
  }
  return total;
}

u32 co_copy_file(const char* target, const char* source) {
  const auto call = kTrace.enter();
  const APIRET rc = DosCopy(source, target, DCPY_EXISTING);
  if (rc == NO_ERROR) return CO_FILE_OK;

  kTrace.error().value("DOS RC FROM COPY", rc);
  return rc == ERROR_SHARING_VIOLATION ? CO_FILE_IN_USE : CO_FILE_FAILED;
}

u32 co_file_size(u32* size, const char* path) {
  const auto call = kTrace.enter();
  *size = 0;
  std::FILE* file = nullptr;
  if (oss_fopen(&file, path, "rb") != OSS_RC_OK) return CO_FILE_FAILED;

  i32 end = 0;
  const bool measured =
      oss_fseek(file, 0, SEEK_END) == OSS_RC_OK && oss_ftell(file, &end) == OSS_RC_OK;
  oss_fclose(file);
  if (!measured) return CO_FILE_FAILED;
  *size = end;
  return CO_FILE_OK;
}
