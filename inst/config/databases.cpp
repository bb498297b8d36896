/*
 * Ties the database ids to files in the target's WORK directory and registers support modules in
 * the configuration database. cfg_get_or_create_db is the common step: it compares the stored
 * definition of an id with the wanted path and rewrites it when they differ. define_if_kept calls
 * it for databases that survive from an earlier installation, and write_dll_name calls it before
 * touching a module's entry. The definitions decide which file a later cdm_read or cdm_write
 * reaches, so they have to be right first.
 */
#include "config/databases.h"

#include "characters.h"
#include "config/module_records.h"
#include "config/records.h"
#include "cp/files.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"

namespace {

constexpr Tracer kTrace("inmisc.obj");
constexpr Tracer kDefinitionTrace("utcfig.obj");

constexpr std::size_t kTracedWords = 10;

std::string path_in(const std::string& directory, const Database& database) {
  return (directory + "\\WORK\\").append(database.file);
}

// An empty file counts as no database, just as a missing one does.
bool holds(const std::string& directory, const Database& database) {
  u32 size = 0;
  return co_file_size(&size, path_in(directory, database).c_str()) == CO_FILE_OK && size != 0;
}

// CDM_BUFFER_OVERFLOW means that the module's entry holds data.
CDM_RC probe_module_entry(const char* key, const std::string& name) {
  u32 length = 0;
  return cdm_read(glb_cdm_handle, kConfigDatabase.id, key, name.c_str(), CDM_DATA, nullptr,
                  &length);
}

}  // namespace

std::string Database::path() const { return path_in(glb_target_dir, *this); }

CfgResult cfg_get_or_create_db(CDM_HANDLE handle, u32 id, const std::string& path) {
  const auto call = kDefinitionTrace.enter();
  kDefinitionTrace.text("Database file", path);
  // CCHMAXPATH includes the terminating null, so a path of exactly that length is already too
  // long.
  if (path.size() >= CCHMAXPATH) {
    kDefinitionTrace.error().note("File name too long");
    return CFG_FAILED;
  }

  Definition stored;
  const CDM_RC found = read_definition(handle, id, &stored);
  if (found == CDM_OK) {
    // Only the path is compared; a definition that has it is kept with whatever storage module and
    // title it holds.
    if (stored.path == path) return CFG_OK;
    delete_definition(handle, id);
  } else if (found != CDM_BAD_DATABASE) {
    kDefinitionTrace.error().value("failed to read db_id", found);
    return CFG_FAILED;
  }

  const std::string record = Definition{path, "STANDARD", ""}.record();
  kDefinitionTrace.buffer("update database with", record.data(), record.size(), kTracedWords);
  const CDM_RC rc = write_definition(handle, id, record);
  if (rc == CDM_OK) return CFG_OK;
  kDefinitionTrace.error().value("cdm_db_name failed", rc);
  return CFG_FAILED;
}

void define_if_kept(CDM_HANDLE handle, const Database& database) {
  if (glb_clean_install) return;
  Definition stored;
  // Either trace is enough: a file whose definition is lost gets one again, and a definition
  // without a file is moved to the target's path. The outcome is only traced, so callers carry on
  // after a failure.
  if (holds(glb_target_dir, database) || read_definition(handle, database.id, &stored) == CDM_OK) {
    cfg_get_or_create_db(handle, database.id, database.path());
  }
}

InstStatus write_dll_name(std::string& name, ModuleType kind) {
  const auto call = kTrace.enter();
  name = upper_case(name);
  kTrace.text("DLL name", name);
  const char* key = kind == kVideoModule ? kVideoModulesKey : kLinkModulesKey;

  // A file without a definition is a leftover, unless the user has chosen to keep it.
  const std::string path = kConfigDatabase.path();
  if (glb_clean_install && probe_module_entry(key, name) == CDM_BAD_DATABASE) {
    oss_fremove(path.c_str());
  }
  if (cfg_get_or_create_db(glb_cdm_handle, kConfigDatabase.id, path) != CFG_OK) {
    kTrace.error().note("Failed to get/create database");
    return INST_ERROR;
  }

  // Only now is it certain that the answer comes from the target's own file.
  if (probe_module_entry(key, name) == CDM_BUFFER_OVERFLOW) return INST_OK;
  // An entry that holds data was left alone above, because for a video module that data is its
  // configuration. What remains here is absent or empty, and is replaced by an empty record that
  // merely lists the name.
  cdm_delete(glb_cdm_handle, kConfigDatabase.id, key, name.c_str(), CDM_SUBKEY);
  const CDM_RC rc = cdm_write(glb_cdm_handle, kConfigDatabase.id, key, name.c_str(), nullptr, 0);
  if (rc == CDM_OK) return INST_OK;
  kTrace.error().value("Failed to write DLL name to db", rc);
  return INST_ERROR;
}

bool orv_installed(const std::string& directory) {
  const auto call = kTrace.enter();
  const bool installed = holds(directory, kConfigDatabase);
  kTrace.note(installed ? "ORV previously installed" : "ORV not previously installed");
  return installed;
}
