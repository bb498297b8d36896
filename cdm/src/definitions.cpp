#include "definitions.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "action_names.h"
#include "base/scope_exit.h"
#include "base/text.h"
#include "bytes.h"
#include "requests.h"
#include "shared_heap.h"
#include "small_module.h"

namespace cdm {
namespace {

constexpr const char* kApplication = "KVX_CDM_DATABASES";

// A dbinfo may carry spare bytes, and is stored with them. This bounds what is stored and loaded.
constexpr u32 kLongestStoredDbinfo = 0xFFFF;

// ---- The dbinfo record.

std::string make_dbinfo(const dbase& definition) {
  kCdmLog.note("make_dbinfo");
  std::string dbinfo;
  for (const char* string : {definition.file_name, definition.dsm_name, definition.title}) {
    const u32 length = std::strlen(string) + 1;
    dbinfo.append(bytes_of(Le32(length))).append(string, length);
  }
  return dbinfo;
}

// Takes the next field off a dbinfo; false when it is cut short or its string does not fit.
bool take_field(std::string_view& rest, std::span<char> field) {
  Le32 length;
  if (rest.copy(room_of(length).data(), sizeof length) < sizeof length) return false;
  rest.remove_prefix(sizeof length);
  if (length > rest.size()) return false;
  const std::size_t end = rest.substr(0, length).find('\0');
  if (end >= field.size()) return false;
  text::copy(field, rest.substr(0, end));
  rest.remove_prefix(length);
  return true;
}

std::optional<dbase> parse_dbinfo(std::string_view dbinfo) {
  dbase definition{};
  const bool sound =
      dbinfo.size() <= kLongestStoredDbinfo && take_field(dbinfo, definition.file_name) &&
      take_field(dbinfo, definition.dsm_name) && take_field(dbinfo, definition.title);
  return sound ? std::optional(definition) : std::nullopt;
}

Shared<dbase> share(const dbase& definition) {
  Shared<dbase> shared = allocate_record<dbase>();
  if (!shared) {
    kCdmLog.error(Message::kNoMemory);
    fail(CDM_NO_MEMORY, "oss_alloc_mem failed");
  }
  *shared = definition;
  return shared;
}

// ---- The list in the profile.

std::string profile_key(u32 id) { return text::format("%ld", long{id}); }

// A key is read with base 0, so "16", "0x10" and "020" all name id 16.
struct KeyNumber {
  long value;
  bool whole;  // the key holds nothing but the number
};

KeyNumber read_key(const std::string& key) {
  char* end = nullptr;
  const long value = std::strtol(key.c_str(), &end, 0);
  return {value, *end == '\0'};
}

bool query_profile(const char* key, u32& size, void* buffer) {
  return kCdmLog.check("oss_query_profile_data",
                       oss_query_profile_data(kApplication, key, &size, buffer));
}

std::optional<dbase> stored_definition(const char* key) {
  u32 size = 0;
  if (!query_profile(key, size, nullptr) || size > kLongestStoredDbinfo) return std::nullopt;
  std::string dbinfo(size, '\0');
  if (!query_profile(key, size, dbinfo.data())) return std::nullopt;
  return parse_dbinfo(std::string_view(dbinfo).substr(0, size));
}

// An entry that makes no sense is logged and passed over, so that the other databases stay usable:
// a key that is not a number as a whole names no id, even when it begins with one out of range.
void load_dbase(cdm_global_data& global, const std::string& key) {
  const KeyNumber id = read_key(key);
  if (!id.whole) return kCdmLog.error(Message::kUnexpectedPath);
  if (id.value < 0 || id.value >= CDM_MAX_DATABASES) {
    kCdmLog.error(Message::kBadIdInProfile);
    fail(CDM_FAILED, text::format("bad index %ld", id.value));
  }
  const std::optional<dbase> definition = stored_definition(key.c_str());
  if (!definition) return kCdmLog.error(Message::kUnexpectedPath);
  replace_block(global.dbases[id.value], share(*definition).release());
}

// The keys of the list that name the id but are not its own key. Loading reads them as the id too,
// so a change of the id must remove them.
std::vector<std::string> other_keys_of(u32 id) {
  u32 size = 0;
  if (!query_profile(nullptr, size, nullptr) || size == 0) return {};
  std::string list(size, '\0');
  if (!query_profile(nullptr, size, list.data())) return {};

  std::vector<std::string> keys;
  for (const std::string_view name : text::names_in({list.data(), size})) {
    const std::string key(name);
    const KeyNumber number = read_key(key);
    if (number.whole && number.value == id && key != profile_key(id)) keys.push_back(key);
  }
  return keys;
}

bool remove_other_keys(u32 id) {
  bool removed = true;
  for (const std::string& key : other_keys_of(id)) {
    removed &= kCdmLog.check("oss_delete_profile_data",
                             oss_delete_profile_data(kApplication, key.c_str()));
  }
  return removed;
}

// ---- The actions of cdm_dbname.

CDM_RC read_definition(const cdm_global_data& global, u32 id, u32 action, void* buf, u32* len) {
  u32 length = *len;
  const CDM_RC rc = deliver(make_dbinfo(ptr_to_existing_dbase(global, id)), action, buf, &length);
  if (rc == CDM_OK) *len = length;
  return rc;
}

CDM_RC list_ids(const cdm_global_data& global, u32 action, void* buf, u32* len) {
  std::string ids;
  for (u32 id = 0; id < CDM_MAX_DATABASES; ++id) {
    if (global.dbases[id] != nullptr) ids += bytes_of(Le32(id));
  }
  ids += bytes_of(Le32(0));

  const u32 room_for_whole_ids = *len - *len % sizeof(Le32);
  *len = room_for_whole_ids;
  const CDM_RC rc = deliver(ids, action, buf, len);
  if (rc != CDM_OK) *len = room_for_whole_ids;
  return rc;
}

// Gives an id a new definition, or none, once `store` has done the same in the profile. The image
// of the old database must not serve the new one, and must not be lost either.
//
// Another process may keep the profile waiting for a long time, so it is written without the
// global lock, under the definitions lock that the caller holds. The calls on other ids go on
// meanwhile; those on this id wait for the change (see wait_for_definition), so that the old
// image takes no write that would be dropped with it.
template <typename Store>
void redefine(cdm_global_data& global, std::optional<GlobalLock>& lock, u32 id,
              Shared<dbase> definition, Store store) {
  if (is_unwritten(global.small_images[id])) fail(CDM_FILE_ERROR, "image not written");
  global.changing_id = id + 1;
  lock.reset();
  const bool stored = store(profile_key(id).c_str()) && remove_other_keys(id);
  lock.emplace(global);
  global.changing_id = 0;
  if (!stored) fail(CDM_FAILED, "profile not written");
  discard_image(global, id);
  replace_block(global.dbases[id], definition.release());
}

CDM_RC write_definition(cdm_global_data& global, std::optional<GlobalLock>& lock, u32 id,
                        const void* buf, u32 len) {
  dsms_flush();
  if (id >= CDM_MAX_DATABASES) {
    fail(CDM_BAD_DATABASE, text::format("bad database_id %ld", long{id}));
  }
  const std::optional<dbase> definition =
      buf == nullptr ? std::nullopt : parse_dbinfo({static_cast<const char*>(buf), len});
  if (!definition) fail(CDM_FAILED, "bad dbinfo");
  redefine(global, lock, id, share(*definition), [&](const char* key) {
    return kCdmLog.check("oss_set_profile_data", oss_set_profile_data(kApplication, key, len, buf));
  });
  return CDM_OK;
}

CDM_RC delete_definition(cdm_global_data& global, std::optional<GlobalLock>& lock, u32 id) {
  dsms_flush();
  ptr_to_existing_dbase(global, id);
  redefine(global, lock, id, nullptr, [](const char* key) {
    return kCdmLog.check("oss_delete_profile_data", oss_delete_profile_data(kApplication, key));
  });
  return CDM_OK;
}

}  // namespace

const dbase& ptr_to_existing_dbase(const cdm_global_data& global, u32 id) {
  kCdmLog.note("ptr_to_existing_dbase");
  if (id >= CDM_MAX_DATABASES || global.dbases[id] == nullptr) {
    fail(CDM_BAD_DATABASE, "ptr_to_existing_dbase failed");
  }
  return *global.dbases[id];
}

void wait_for_definition(cdm_global_data& global, u32 id, std::optional<GlobalLock>& lock) {
  if (global.changing_id != id + 1) return;
  lock.reset();
  const DefinitionsLock changed(global);
  lock.emplace(global);
  global.changing_id = 0;  // still set only when the process that changed it died meanwhile
}

void load_dbases(cdm_global_data& global) {
  discard_dbases(global);  // those of a user that died while it loaded or discarded them
  u32 size = 0;
  if (!query_profile(nullptr, size, nullptr) || size == 0) return;
  const Shared<char[]> keys = allocate_array<char>(size);
  if (!keys) {
    kCdmLog.error(Message::kNoMemory);
    fail(CDM_NO_MEMORY, text::format("oss_alloc_mem %ld bytes failed", long{size}));
  }
  if (!query_profile(nullptr, size, keys.get())) return kCdmLog.error(Message::kUnexpectedPath);

  ScopeExit drop_all([&] { discard_dbases(global); });
  for (const std::string_view key : text::names_in({keys.get(), size})) {
    load_dbase(global, std::string(key));
  }
  drop_all.dismiss();
}

void discard_dbases(cdm_global_data& global) {
  kCdmLog.note("discard_dbases");
  for (dbase*& slot : global.dbases) replace_block(slot);
}

}  // namespace cdm

using namespace cdm;

CDM_RC cdm_dbname(CDM_HANDLE handle, u32 id, u32 action, void* buf, u32* len) {
  const CDM_RC rc = kCdmLog.call("cdm_dbname", [&] {
    cdm_global_data& global = global_data_for(handle);
    const u32 plain_action = action & ~CDM_LENGTH;
    std::optional<DefinitionsLock> changing;
    if (plain_action == CDM_WRITE || plain_action == CDM_DELETE) changing.emplace(global);
    std::optional<GlobalLock> lock(std::in_place, global);
    oss_log_trace(OSS_TRACE_CDM, kCdmLog.module, __LINE__, "cdm_dbname (id=%ld,action=%s,len=%ld",
                  long{id}, flagged_action_name(action).c_str(), long{*len});
    switch (plain_action) {
      case CDM_READ: return read_definition(global, id, action, buf, len);
      case CDM_WRITE: return write_definition(global, lock, id, buf, *len);
      case CDM_DELETE: return delete_definition(global, lock, id);
      case CDM_DATABASES: return list_ids(global, action, buf, len);
      default: fail(CDM_BAD_ACTION, "bad action");
    }
  });
  if (rc == CDM_BUFFER_OVERFLOW) kCdmLog.note("cdm_dbname - buffer overflow");
  return rc;
}
