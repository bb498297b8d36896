// The table of the attached processes. All of this is used under the system lock.
#pragma once

#include "library_data.h"

namespace oss {

// Null when this process is not attached.
oss_process_ds* own_slot();

// Null when the table is full.
oss_process_ds* free_slot();

// Counted from the table, so that a killed process cannot leave them wrong.
struct Census {
  u32 u32_oss_processes = 0;
  u32 u32_oss_clients = 0;
};
Census census();

void oin_register_process(oss_process_ds& slot);
void oin_add_client(oss_process_ds& slot);

// Both free the slot with its last client.
void drop_client(oss_process_ds& slot);
void drop_all_clients(oss_process_ds& slot);

// Frees the slots of processes that were killed outright and so ran no exit list.
void unwind_killed_processes();

}  // namespace oss
