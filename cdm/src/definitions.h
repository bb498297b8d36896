// The definitions of the databases. All of this needs the global lock.
#pragma once

#include "shared_data.h"

namespace cdm {

struct dbase {
  char dsm_name[CDM_MAX_DSM_NAME + 1];
  char file_name[CDM_MAX_PATH + 1];
  char title[CDM_MAX_TITLE + 1];
};

// Fails unless the id is defined.
const dbase& ptr_to_existing_dbase(const cdm_global_data& global, u32 id);

// Reads the definitions from the user profile. After a failure there are none.
void load_dbases(cdm_global_data& global);
void discard_dbases(cdm_global_data& global);

}  // namespace cdm
