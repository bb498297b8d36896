// The product's databases, which lie in the target's WORK directory.
#pragma once

#include <string>
#include <string_view>

#include "config/results.h"
#include "kvxcdm.h"
#include "requests.h"
#include "status.h"

struct Database {
  u32 id;
  std::string_view file;

  // The file's full name in the target directory.
  std::string path() const;
};

constexpr Database kConfigDatabase{1, "KVXCONF.DB"};
constexpr Database kLocalDatabase{2, "KVXLOCAL.DB"};
constexpr Database kApplicationsDatabase{3, "KVXAPPLS.DB"};
constexpr Database kListDatabase{4, "KVXLST10.DB"};

// Makes sure that the id is defined as a STANDARD database on the path: CFG_OK or CFG_FAILED.
CfgResult cfg_get_or_create_db(CDM_HANDLE handle, u32 id, const std::string& path);

// The definition of a database that the user has kept may be lost, or name another target's file.
// This points it at the target's own. One that has neither a file nor a definition stays undefined.
void define_if_kept(CDM_HANDLE handle, const Database& database);

// Records a support module in the configuration database, upper-casing its name in place.
InstStatus write_dll_name(std::string& name, ModuleType kind);

// Whether the directory holds an earlier installation.
bool orv_installed(const std::string& directory);
