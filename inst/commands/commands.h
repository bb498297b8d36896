// The procedures of the script's commands; docs/script.md tells what each command does. They run on
// the script thread and reach the user only through requests.h.
#pragma once

#include <string>

#include "globals.h"
#include "requests.h"
#include "script/parameters.h"

// Reports a failure that also keeps the installation from ending in success.
inline InstStatus report_error(MessageId message, const std::string& insert = {}) {
  glb_install_errors = true;
  return report_failure(message, insert);
}

// ---- directories.cpp
InstStatus proc_install_type(const Params& params);
InstStatus proc_query_source_dest(const Params& params);

// ---- earlier_installation.cpp
InstStatus proc_check_old_orv();

// ---- copying.cpp
InstStatus proc_copy(const Params& params);
InstStatus proc_copy_if_clean_orv(const Params& params);
InstStatus proc_unpack(const Params& params);

// ---- config_sys.cpp
InstStatus proc_config(const Params& params);
InstStatus proc_deviced(const Params& params);
InstStatus proc_tablet(const Params& params);
InstStatus proc_scanner(const Params& params);

// ---- profile_entries.cpp
InstStatus proc_check_program(const Params& params);
InstStatus proc_install(const Params& params);
InstStatus proc_trace_file(const Params& params);
InstStatus proc_error_file(const Params& params);
InstStatus proc_write_os2ini(const Params& params);
InstStatus proc_mirror();

// ---- registration.cpp
InstStatus proc_register(const Params& params);
InstStatus proc_deregister(const Params& params);
InstStatus proc_addressbook(const Params& params);
InstStatus proc_personal();
InstStatus proc_init_cdm();

// ---- module_discovery.cpp
InstStatus proc_config_lsms(const Params& params);
InstStatus proc_config_vsms(const Params& params);

// ---- desktop.cpp
InstStatus proc_shell(const Params& params);
InstStatus proc_program(const Params& params);
InstStatus proc_startup(const Params& params);
InstStatus proc_run(const Params& params);

// The form in which a text stands in a setup string without ending its value.
std::string escape_setup_value(const std::string& value);
