/*
 * Wraps the system's calls that load a module, free it and find a procedure's address in it. Null
 * pointers are turned down before the system is called, and each system result passes through
 * kModule.check to become an OSS_RC.
 */
#include "cp/programs.h"
#include "failures.h"

namespace {

constexpr oss::Module kModule("ossdll.c");

}  // namespace

OSS_RC oss_load_library(const char* psz_libname, u32* plib_library) {
  if (psz_libname == nullptr || plib_library == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  return kModule.check(SYS(DosLoadModule(psz_libname, plib_library)));
}

OSS_RC oss_free_library(u32 lib_library) { return kModule.check(SYS(DosFreeModule(lib_library))); }

OSS_RC oss_query_proc_addr(u32 lib_library, const char* psz_proc_name, void** p_pfn_proc_addr) {
  if (psz_proc_name == nullptr || p_pfn_proc_addr == nullptr) {
    return kModule.report(OSS_RC_INVALID_PARAMETER);
  }
  return kModule.check(SYS(DosQueryProcAddr(lib_library, psz_proc_name, p_pfn_proc_addr)));
}
