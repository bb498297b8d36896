// The storage modules that a process knows: the two built in, and the libraries it has loaded.
#pragma once

#include "kvxdsm.h"
#include "shared_data.h"

namespace cdm {

struct dsm_entry {
  HMODULE module;  // 0 when built in
  char name[16];
  decltype(&dsm_query_name) query_name;
  decltype(&dsm_open) open;
  decltype(&dsm_close) close;
  decltype(&dsm_read) read;
  decltype(&dsm_write) write;
  decltype(&dsm_delete) remove;
};

void enter_built_in_dsms(cdm_process_data& process);

// The module of that name, which is loaded when the calling process does not know it yet.
const dsm_entry& ensure_dsm(const char* name);

// Frees the calling process's libraries and their entries.
void unload_dsms(cdm_process_data& process);
// Frees the entries alone, so this also serves for a process that has ended.
void forget_dsms(cdm_process_data& process);

}  // namespace cdm
