// cdm_read, cdm_write and cdm_delete: each hands its work to the database's storage module.

#include "action_names.h"
#include "definitions.h"
#include "diagnostics.h"
#include "storage_modules.h"

using namespace cdm;

namespace {

// The names that an operation hands its module. A module may trust them to be there, so a missing
// one is answered before any module is called.
enum class Names { kNone, kKey, kKeyAndSubkey };

struct Call {
  const char* function;
  u32 id;
  std::string action;
  const char* key;
  const char* subkey;
  Names needed;
  bool empty_is_missing;  // a write cannot store an empty name
};

const char* shown(const char* name) { return name != nullptr ? name : "(null)"; }

bool missing(const char* name, bool empty_is_missing) {
  return name == nullptr || (empty_is_missing && *name == '\0');
}

void check_names(const Call& call) {
  if (call.needed == Names::kNone) return;
  if (missing(call.key, call.empty_is_missing)) fail(CDM_KEY_NOT_FOUND, "no key");
  if (call.needed == Names::kKeyAndSubkey && missing(call.subkey, call.empty_is_missing)) {
    fail(CDM_SUBKEY_NOT_FOUND, "no subkey");
  }
}

Names read_needs(u32 action) {
  switch (action & DSM_ACTION_MASK) {
    case CDM_DATA: return Names::kKeyAndSubkey;
    case CDM_SUBKEYS: return Names::kKey;
    default: return Names::kNone;
  }
}

Names delete_needs(u32 action) {
  switch (action) {
    case CDM_SUBKEY: return Names::kKeyAndSubkey;
    case CDM_KEY: return Names::kKey;
    default: return Names::kNone;
  }
}

template <typename Operation>
CDM_RC through_module(CDM_HANDLE handle, const Call& call, u32 open_flags, Operation operation) {
  return kCdmLog.call(call.function, [&] {
    cdm_global_data& global = global_data_for(handle);
    std::optional<GlobalLock> lock(std::in_place, global);
    wait_for_definition(global, call.id, lock);
    oss_log_trace(OSS_TRACE_CDM, kCdmLog.module, __LINE__, "%s (id=%ld,action=%s,k[%s] sk[%s])",
                  call.function, long{call.id}, call.action.c_str(), shown(call.key),
                  shown(call.subkey));
    const dbase& database = ptr_to_existing_dbase(global, call.id);
    check_names(call);
    const dsm_entry& module = ensure_dsm(database.dsm_name);

    const CDM_RC opened = module.open(call.id, database.file_name, open_flags);
    if (opened != CDM_OK) fail(opened, "dsm_open failed");
    const CDM_RC done = operation(module);
    const CDM_RC closed = module.close(call.id);
    const CDM_RC rc = done != CDM_OK ? done : closed;
    if (rc != CDM_OK) {
      oss_log_trace(OSS_TRACE_CDM, kCdmLog.module, __LINE__, "%s (%s gave %ld)", call.function,
                    module.name, long{rc});
    }
    return rc;
  });
}

}  // namespace

CDM_RC cdm_read(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action,
                void* buf, u32* len) {
  const CDM_RC rc = through_module(
      handle, {"cdm_read", id, flagged_action_name(action), key, subkey, read_needs(action), false},
      READ_ONLY,
      [&](const dsm_entry& module) { return module.read(id, key, subkey, action, buf, len); });
  if (rc == CDM_KEY_NOT_FOUND || rc == CDM_SUBKEY_NOT_FOUND) {
    oss_log_trace(OSS_TRACE_CDM, kCdmLog.module, __LINE__,
                  "dsm_read attempted for unknown key/subkey k[%s] sk[%s]", shown(key),
                  shown(subkey));
  }
  return rc;
}

CDM_RC cdm_write(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, const void* data,
                 u32 len) {
  return through_module(
      handle, {"cdm_write", id, action_name(CDM_WRITE), key, subkey, Names::kKeyAndSubkey, true}, 0,
      [&](const dsm_entry& module) { return module.write(id, key, subkey, data, len); });
}

CDM_RC cdm_delete(CDM_HANDLE handle, u32 id, const char* key, const char* subkey, u32 action) {
  return through_module(
      handle, {"cdm_delete", id, action_name(action), key, subkey, delete_needs(action), false}, 0,
      [&](const dsm_entry& module) { return module.remove(id, key, subkey, action); });
}
