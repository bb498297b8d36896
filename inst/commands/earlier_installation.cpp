// CHECK_OLD_ORV: keeps the configuration of an earlier installation, or starts afresh.

#include "commands/commands.h"
#include "config/databases.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

constexpr const char* kProfileApplications[] = {
    "KVX_OSS",          "KVX_VERSION",         "ORV/2-Address_Book", "ORV/2-Call_Manager",
    "ORV/2-ChalkBoard", "ORV/2-File Transfer", "ORV/2-Talk",         "ORV/2-Video",
    "ORV/2-Clip",
};

// The configuration database marks an installation, so it goes last.
constexpr Database kDatabases[] = {kApplicationsDatabase, kListDatabase, kLocalDatabase,
                                   kConfigDatabase};

// Deletes as much as it can; false when something is left.
bool delete_profile_entries() {
  kTrace.note("Removing ORV OS2.INI entries");
  const std::optional<std::vector<u32>> ids = defined_databases(glb_cdm_handle);
  bool complete = ids.has_value();
  for (const u32 id : ids.value_or(std::vector<u32>())) {
    if (delete_definition(glb_cdm_handle, id) != CDM_OK) complete = false;
  }
  for (const char* application : kProfileApplications) {
    if (oss_delete_profile_data(application, nullptr) != OSS_RC_OK) complete = false;
  }
  if (!complete) kTrace.error().note("Removal incomplete");
  return complete;
}

InstStatus start_afresh(bool installed) {
  const bool complete = delete_profile_entries();
  if (installed) {
    for (const Database& database : kDatabases) oss_fremove(database.path().c_str());
    if (!complete && report_failure(MSG_REMOVAL_INCOMPLETE) == INST_STOP) return INST_STOP;
  }
  kTrace.value("Defined the list database, rc",
               cfg_get_or_create_db(glb_cdm_handle, kListDatabase.id, kListDatabase.path()));
  return INST_OK;
}

}  // namespace

InstStatus proc_check_old_orv() {
  const auto call = kTrace.enter();
  const bool installed = orv_installed(glb_target_dir);
  if (installed) {
    kTrace.note("Old version of ORV found");
    const i32 answer = request_dialog(DO_OLD_ORV_DLG);
    if (answer == IDC_STOP) return INST_STOP;
    if (answer == IDC_NO) {
      kTrace.note("Overwriting old version of ORV");
      glb_clean_install = false;
      glb_ask_desktop = true;
      return INST_OK;
    }
  }
  return start_afresh(installed);
}
