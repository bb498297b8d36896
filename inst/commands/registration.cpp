// The commands that fill the product's databases: REGISTER, DEREGISTER, ADDRESSBOOK, PERSONAL and
// INIT_CDM.

#include "commands/commands.h"
#include "config/address_book.h"
#include "config/databases.h"
#include "config/records.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

bool register_application(const std::string& name, const std::string& program) {
  const u32 id = kApplicationsDatabase.id;
  return cfg_get_or_create_db(glb_cdm_handle, id, kApplicationsDatabase.path()) == CFG_OK &&
         cdm_write(glb_cdm_handle, id, name.c_str(), kDescriptionSubkey, program.c_str(),
                   program.size() + 1) == CDM_OK;
}

// True also when a database has that title already.
bool define_book(const std::string& title, const std::string& path) {
  const std::optional<std::vector<u32>> ids = defined_databases(glb_cdm_handle);
  if (!ids) return false;
  for (const u32 id : *ids) {
    Definition definition;
    if (read_definition(glb_cdm_handle, id, &definition) != CDM_OK) return false;
    if (definition.title == title) {
      kTrace.note("Already registered");
      return true;
    }
  }

  bool attached = false;
  ADB books(&attached);
  u32 id = 0;
  return attached && books.create_book(&id, title, path) == ADB_OK;
}

}  // namespace

InstStatus proc_register(const Params& params) {
  const auto call = kTrace.enter();
  const std::string name = params[1].text();
  if (register_application(name, params[0].text())) return INST_OK;
  kTrace.error().text("Failed to register", name);
  return report_error(MSG_REGISTER_FAILED, name);
}

InstStatus proc_deregister(const Params& params) {
  const auto call = kTrace.enter();
  const std::string name = params[0].text();
  define_if_kept(glb_cdm_handle, kApplicationsDatabase);
  const CDM_RC rc = cdm_delete(glb_cdm_handle, kApplicationsDatabase.id, name.c_str(),
                               kDescriptionSubkey, CDM_SUBKEY);
  if (rc == CDM_OK) return INST_OK;
  if (is_not_found(rc)) {
    kTrace.note("App wasn't registered");
    return INST_OK;
  }
  kTrace.error().value("Failed to deregister, rc", rc);
  request_message(MSG_DEREGISTER_FAILED, name);
  return INST_CONTINUE;
}

InstStatus proc_addressbook(const Params& params) {
  const auto call = kTrace.enter();
  const std::string title = params[1].text();
  if (define_book(title, params[0].text())) return INST_OK;
  kTrace.error().text("Failed to define address book", title);
  return report_error(MSG_ADDRESS_BOOK_FAILED, title);
}

InstStatus proc_personal() {
  const auto call = kTrace.enter();
  const i32 answer = request_dialog(DO_PERSONAL_DLG);
  kTrace.value("Dialog result", answer);
  if (answer == kPersonalStopped) return INST_STOP;
  return answer == kPersonalNotStored ? report_error(MSG_PERSONAL_NOT_SAVED) : INST_OK;
}

// The data manager was attached when the user pressed Install.
InstStatus proc_init_cdm() {
  const auto call = kTrace.enter();
  return INST_OK;
}
