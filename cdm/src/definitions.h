// The definitions of the databases. All of this needs the global lock.
#pragma once

#include <optional>

#include "shared_data.h"

namespace cdm {

struct dbase {
  char dsm_name[CDM_MAX_DSM_NAME + 1];
  char file_name[CDM_MAX_PATH + 1];
  char title[CDM_MAX_TITLE + 1];
};

// Fails unless the id is defined.
const dbase& ptr_to_existing_dbase(const cdm_global_data& global, u32 id);

// Called with the global lock held, which it gives up while a change of the id's definition is
// under way, so that a call on the id finds the change made. Holds the lock again on return.
void wait_for_definition(cdm_global_data& global, u32 id, std::optional<GlobalLock>& lock);

// Reads the definitions from the user profile. After a failure there are none.
void load_dbases(cdm_global_data& global);
void discard_dbases(cdm_global_data& global);

}  // namespace cdm
