// CONFIG_LSMS and CONFIG_VSMS: load the support modules of a directory, and let the user configure
// what they offer.

#include <array>

#include "base/scope_exit.h"
#include "base/text.h"
#include "commands/commands.h"
#include "config/databases.h"
#include "config/module_list.h"
#include "cp/files.h"
#include "kvxtrace.h"
#include "paths.h"

namespace {

constexpr Tracer kTrace("inproc.obj");

// Makes a directory and its drive current for as long as it lives.
class DirectoryVisit {
 public:
  explicit DirectoryVisit(const std::string& directory) {
    if (directory.size() < 2 || directory[1] != ':') return;
    const u32 drive = text::upper(directory[0]) - 'A' + 1;
    std::array<char, kMaxPath + 1> current{};
    if (DosSetDefaultDisk(drive) != NO_ERROR ||
        DosQueryCurrentDir(drive, current.data(), current.size()) != NO_ERROR) {
      return;
    }
    saved_directory_ = std::string("\\") + current.data();
    // A variable that names a root has no backslash.
    const std::string path = directory.size() > 2 ? directory.substr(2) : "\\";
    arrived_ = DosSetCurrentDir(path.c_str()) == NO_ERROR;
  }
  DirectoryVisit(const DirectoryVisit&) = delete;
  DirectoryVisit& operator=(const DirectoryVisit&) = delete;
  ~DirectoryVisit() {
    if (arrived_) DosSetCurrentDir(saved_directory_.c_str());
    DosSetDefaultDisk(saved_drive_);
  }

  bool arrived() const { return arrived_; }

 private:
  u32 saved_drive_ = DosQueryCurrentDisk();
  std::string saved_directory_;
  bool arrived_ = false;
};

// Null when the module does not export it.
template <typename Entry>
Entry entry_point(u32 module, const char* name) {
  void* address = nullptr;
  if (oss_query_proc_addr(module, name, &address) == OSS_RC_OK) {
    return reinterpret_cast<Entry>(address);
  }
  kTrace.error().text("Entry point missing", name);
  return nullptr;
}

bool list_lsm(ConfigList& list, const std::string& name, u32 module) {
  if (entry_point<void*>(module, "lsm_query_name") == nullptr) {
    kTrace.note("DLL is not an LSM");
    return false;
  }
  const auto query = entry_point<LsmQueryNetwork>(module, "lsm_query_network");
  const auto dialog = entry_point<LsmConfigDialog>(module, "lsm_config_dialog");
  return query != nullptr && dialog != nullptr &&
         cfg_build_lsm_list(query, dialog, list, name, module, glb_enabled_text, glb_cdm_handle) ==
             CFG_OK;
}

bool list_vsm(ConfigList& list, const std::string& name, u32 module) {
  const auto query = entry_point<VsmQueryName>(module, "vsm_query_name");
  if (query == nullptr) {
    kTrace.note("DLL is not a VSM");
    return false;
  }
  const auto dialog = entry_point<VsmConfigDialog>(module, "vsm_config_dialog");
  return dialog != nullptr &&
         cfg_build_vsm_list(query, dialog, list, name, glb_enabled_text, module) == CFG_OK;
}

struct ModuleKind {
  ModuleType type;
  const char* pattern;
  bool (*add_to_list)(ConfigList& list, const std::string& name, u32 module);
  Request dialog;
  MessageId bad_directory;
};

constexpr ModuleKind kLinkModules{kLinkModule, "kvxlsm*.dll", list_lsm, DO_COMMS_DLG,
                                  MSG_LSM_DIRECTORY_FAILED};
constexpr ModuleKind kVideoModules{kVideoModule, "kvxvsm*.dll", list_vsm, DO_VIDEO_DLG,
                                   MSG_VSM_DIRECTORY_FAILED};

// Lists the modules of the current directory, passing over those that are of no use.
void load_modules(const ModuleKind& kind, ConfigList& list) {
  for (const std::string& file : files_matching(kind.pattern)) {
    std::string name = file.substr(0, file.rfind('.'));
    write_dll_name(name, kind.type);
    // By its path, so that this folder's module is loaded, and not one of that name elsewhere.
    const std::string path = ".\\" + file;
    u32 module = 0;
    if (oss_load_library(path.c_str(), &module) != OSS_RC_OK) {
      kTrace.error().text("Failed to load DLL", name);
    } else if (!kind.add_to_list(list, name, module)) {
      oss_free_library(module);
    }
  }
}

InstStatus configure_modules(const ModuleKind& kind, const std::string& directory) {
  ConfigList list;
  const ScopeExit unload([&list] { cfg_free_config_list(std::move(list.head)); });
  const DirectoryVisit visit(directory);
  if (!visit.arrived()) {
    kTrace.error().text("Failed to change to directory", directory);
    return report_failure(kind.bad_directory);
  }

  load_modules(kind, list);
  if (list.head) {
    const i32 answer = request_dialog(kind.dialog, kind.type, list.head.get());
    return answer == IDC_STOP ? INST_STOP : INST_OK;
  }
  if (kind.type == kLinkModule && !cfg_has_listener(glb_cdm_handle)) {
    kTrace.note("No LSMs configurable");
    return report_failure(MSG_NO_LSM_FOUND);
  }
  return INST_OK;
}

}  // namespace

InstStatus proc_config_lsms(const Params& params) {
  const auto call = kTrace.enter();
  return configure_modules(kLinkModules, params[0].text());
}

InstStatus proc_config_vsms(const Params& params) {
  const auto call = kTrace.enter();
  return configure_modules(kVideoModules, params[0].text());
}
