// Who uses the library: cdm_initialise, cdm_terminate, and the processes that end without it.

#include <algorithm>

#include "base/scope_exit.h"
#include "definitions.h"
#include "shared_data.h"
#include "shared_heap.h"
#include "small_module.h"
#include "storage_modules.h"

using namespace cdm;

namespace {

// Before the routine of OSS, which takes the shared heap away.
constexpr u32 kExitListOrder = 86;

// Drops the users that have left or were killed from the list, and counts the calls of the others.
i32 count_users(cdm_global_data& global) {
  u32 count = 0;
  for (cdm_process_data** link = &global.first_user; *link != nullptr;) {
    cdm_process_data& user = **link;
    if (user.u32Init == 0 || is_dead(user)) {
      *link = user.next_user;
      user.is_user = false;
    } else {
      count += user.u32Init;
      link = &user.next_user;
    }
  }
  return global.global_init_count = static_cast<i32>(count);
}

// What is due when the system has no user left.
CDM_RC close_databases(cdm_global_data& global) {
  const CDM_RC rc = dsms_flush();
  for (u32 id = 0; id < CDM_MAX_DATABASES; ++id) {
    if (!is_unwritten(global.small_images[id])) discard_image(global, id);
  }
  kCdmLog.note("discarding global database list");
  discard_dbases(global);
  return rc;
}

// Undoes calls of cdm_initialise, under the global lock.
CDM_RC leave(cdm_global_data& global, cdm_process_data& process, u32 calls) {
  process.u32Init -= calls;
  if (process.u32Init == 0) {
    kCdmLog.note("unloading DSMs");
    unload_dsms(process);
  }
  return count_users(global) == 0 ? close_databases(global) : CDM_OK;
}

void exit_list(u32 /*reason*/) {
  kCdmLog.call("exit_list", [] {
    cdm_global_data& global = global_data_for(kHandle);
    cdm_process_data& process = get_process_data();
    const ScopeExit detach([&] { detach_global_lock(process, process.attachments); });
    const GlobalLock lock(global);
    return leave(global, process, process.u32Init);
  });
  oss_exit_list(OSS_EXIT_LIST_DONE, 0, nullptr);
}

void join(cdm_global_data& global, cdm_process_data& process) {
  const GlobalLock lock(global);
  if (count_users(global) > 0) {
    kCdmLog.note("using existing global database list");
  } else {
    // Images are left when the last user was killed, or could not write them back.
    if (std::ranges::any_of(global.small_images, std::identity())) close_databases(global);
    load_dbases(global);
  }

  if (process.u32Init == 0) {
    kCdmLog.note("registering exit list handler");
    kCdmLog.check("oss_exit_list", oss_exit_list(OSS_EXIT_LIST_ADD, kExitListOrder, exit_list));
    process.is_user = true;
    process.next_user = global.first_user;
    in_this_order();
    global.first_user = &process;
  }
  ++process.u32Init;
  ++global.global_init_count;
}

void term_oss() { kCdmLog.check("oss_term", oss_term()); }

}  // namespace

CDM_RC cdm_initialise(CDM_HANDLE* handle) {
  kCdmLog.check("oss_init", oss_init());
  const CDM_RC rc = kCdmLog.call("cdm_initialise", [&] {
    cdm_process_data& process = attach_global_lock();
    cdm_global_data& global = *attached_global_data();
    ScopeExit detach([&] { detach_global_lock(process, 1); });
    join(global, process);
    detach.dismiss();
    detach_the_dead(global);
    *handle = kHandle;
  });
  if (rc != CDM_OK) term_oss();
  return rc;
}

CDM_RC cdm_terminate(CDM_HANDLE handle) {
  return kCdmLog.call("cdm_terminate", [&] {
    cdm_process_data& process = get_process_data();
    cdm_global_data& global = global_data_for(handle);
    CDM_RC rc = CDM_OK;
    {
      const GlobalLock lock(global);
      if (process.u32Init == 0) fail(CDM_BAD_HANDLE, "bad handle");
      rc = leave(global, process, 1);
      if (process.u32Init == 0) {
        kCdmLog.check("oss_exit_list", oss_exit_list(OSS_EXIT_LIST_REMOVE, 0, exit_list));
      }
    }
    detach_global_lock(process, 1);
    term_oss();
    return rc;
  });
}
