// A storage module whose file is a diary of the calls that it gets. It trusts its callers, as a
// module written from the contract alone may: a name that an action uses is taken to be there.

#include <cstring>

#include "base/text.h"
#include "kvxdsm.h"
#include "kvxoss.h"

namespace {

std::FILE* diary;

CDM_RC record(const std::string& call) {
  u32 written = 0;
  return oss_fwrite(call.data(), 1, call.size(), diary, &written) == OSS_RC_OK ? CDM_OK
                                                                               : CDM_FAILED;
}

// Reads the name as far as its NUL, so a null one ends the process.
std::string name(const char* text) { return {text, std::strlen(text)}; }

// The names that the action of a read or a delete uses.
std::string names_for(u32 action, const char* key, const char* subkey) {
  switch (action) {
    case CDM_DATA:
    case CDM_SUBKEY: return name(key) + " " + name(subkey);
    case CDM_SUBKEYS:
    case CDM_KEY: return name(key);
    default: return "-";
  }
}

}  // namespace

CDM_RC dsm_query_name(char* buf, u32* len) {
  text::copy({buf, *len}, "DIARY");
  *len = std::strlen(buf) + 1;
  return CDM_OK;
}

CDM_RC dsm_open(u32 id, const char* path, u32 flags) {
  if (oss_fopen(&diary, path, "ab") != OSS_RC_OK) return CDM_BAD_FILE;
  return record(text::format("open %u %x, ", id, flags));
}

// Database 9 does not close well.
CDM_RC dsm_close(u32 id) {
  record("close\n");
  oss_fclose(diary);
  return id == 9 ? CDM_FILE_ERROR : CDM_OK;
}

CDM_RC dsm_read(u32 /*id*/, const char* key, const char* subkey, u32 action, void* /*buf*/,
                u32* /*len*/) {
  record(text::format("read %s %x, ", names_for(action & DSM_ACTION_MASK, key, subkey).c_str(),
                      action));
  return CDM_KEY_NOT_FOUND;
}

CDM_RC dsm_write(u32 /*id*/, const char* key, const char* subkey, const void* data, u32 len) {
  return record(text::format("write %s %s %.*s, ", name(key).c_str(), name(subkey).c_str(),
                             static_cast<int>(len), static_cast<const char*>(data)));
}

#ifndef WITHOUT_DELETE
CDM_RC dsm_delete(u32 /*id*/, const char* key, const char* subkey, u32 action) {
  return record(text::format("delete %s %x, ", names_for(action, key, subkey).c_str(), action));
}
#endif
