#include "storage_modules.h"

#include <cstring>

#include "base/text.h"
#include "shared_heap.h"

namespace cdm {
namespace {

constexpr dsm_entry kBuiltIn[] = {
    {0, "STANDARD", dsm_query_name, dsm_open, dsm_close, dsm_read, dsm_write, dsm_delete},
    {0, "SMALL", dsms_query_name, dsms_open, dsms_close, dsms_read, dsms_write, dsms_delete},
};
constexpr u32 kFirstLoaded = std::size(kBuiltIn);

const dsm_entry* find_dsm(const cdm_process_data& process, const char* name) {
  kCdmLog.note("find_dsm");
  for (const dsm_entry* entry : std::span(process.dsms, process.dsm_count)) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

bool bind_entry_points(dsm_entry& entry) {
  const auto bind = [&]<typename Function>(const char* name, Function& function) {
    void* address = nullptr;
    if (oss_query_proc_addr(entry.module, name, &address) != OSS_RC_OK) return false;
    function = reinterpret_cast<Function>(address);
    return true;
  };
  return bind("dsm_query_name", entry.query_name) && bind("dsm_open", entry.open) &&
         bind("dsm_close", entry.close) && bind("dsm_read", entry.read) &&
         bind("dsm_write", entry.write) && bind("dsm_delete", entry.remove);
}

void free_library(const dsm_entry& entry) {
  kCdmLog.check("oss_free_library", oss_free_library(entry.module));
}

CDM_RC load_dsm(cdm_process_data& process, const char* name) {
  return kCdmLog.call("load_dsm", [&]() -> CDM_RC {
    oss_log_trace(OSS_TRACE_CDM, kCdmLog.module, __LINE__, "load_dsm dll = %s", name);
    if (process.dsm_count == MAX_DSMS) {
      kCdmLog.note("load_dsm MAX_DSMS reached");
      return CDM_FAILED;
    }
    Shared<dsm_entry> entry = allocate_record<dsm_entry>();
    if (!entry) fail(CDM_NO_MEMORY, "oss_alloc_mem failed");
    if (oss_load_library(name, &entry->module) != OSS_RC_OK) {
      fail(CDM_FAILED, "oss_load_library failed");
    }
    text::copy(entry->name, name);
    if (!bind_entry_points(*entry)) {
      free_library(*entry);
      fail(CDM_FAILED, "oss_query_proc_addr failed");
    }

    process.dsms[process.dsm_count] = entry.release();
    in_this_order();
    ++process.dsm_count;
    kCdmLog.note("load_dsm (loaded ok)");
    return CDM_OK;
  });
}

}  // namespace

void enter_built_in_dsms(cdm_process_data& process) {
  for (const dsm_entry& entry : kBuiltIn) process.dsms[process.dsm_count++] = &entry;
}

const dsm_entry& ensure_dsm(const char* name) {
  kCdmLog.note("in ensure_dsm");
  cdm_process_data& process = get_process_data();
  if (const dsm_entry* known = find_dsm(process, name)) return *known;

  kCdmLog.note("find dsm gave -1");
  if (const CDM_RC rc = load_dsm(process, name); rc != CDM_OK) {
    kCdmLog.error(Message::kCannotLoadModule);
    fail(rc, "ensure_dsm failed");
  }
  return *find_dsm(process, name);
}

void unload_dsms(cdm_process_data& process) {
  kCdmLog.note("unload_dsms");
  for (u32 slot = kFirstLoaded; slot < process.dsm_count; ++slot) free_library(*process.dsms[slot]);
  forget_dsms(process);
  kCdmLog.note("end unload_dsms");
}

void forget_dsms(cdm_process_data& process) {
  while (process.dsm_count > kFirstLoaded) {
    ReleaseShared()(const_cast<dsm_entry*>(process.dsms[--process.dsm_count]));
  }
}

}  // namespace cdm
