// The library's records in the shared heap, and the locks that guard them.
//
// The system lock guards that the records exist: the attachments with their list, and the named
// variables through which the records are found. The global lock guards all else. Neither is
// requested while the other is held. So a process attaches before it becomes a user, and detaches
// after it has ceased to be one.
//
// The definitions lock lets one change of a definition at a time write the profile, which another
// process may keep waiting, without the global lock. It is requested before the global lock, never
// while that is held.
#pragma once

#include <atomic>

#include "kvxcdm.h"

namespace cdm {

struct dbase;
struct dsm_entry;
struct small_image;
struct std_db_state;

constexpr CDM_HANDLE kHandle = 0x4B43444D;
constexpr u32 MAX_DSMS = 20;

struct cdm_process_data {
  u32 dsm_count;
  const dsm_entry* dsms[MAX_DSMS];
  u32 u32Init;  // cdm_initialise calls not yet undone
  std_db_state* std_states[CDM_MAX_DATABASES];

  u32 attachments;  // this process's share of lock_users
  u32 pid;
  u64 key;
  cdm_process_data* next_attached;
  cdm_process_data* next_user;
  std::atomic<bool> is_user;  // the list of users may point here, so the record must stay
};

struct cdm_global_data {
  i32 global_init_count;  // the sum of the users' u32Init
  u32 lock;
  u32 lock_users;  // the sum of the attachments
  dbase* dbases[CDM_MAX_DATABASES];
  small_image* small_images[CDM_MAX_DATABASES];
  u32 definitions_lock;
  u32 changing_id;  // 1 + the id whose definition is being changed, or 0

  cdm_process_data* first_attached;
  cdm_process_data* first_user;
};

// The calling process's record, which is made when there is none.
cdm_process_data& get_process_data();

// Null unless the calling process is attached.
cdm_global_data* attached_global_data();
// The same for the cdm_ calls: fails unless the caller has initialised and shows the handle.
cdm_global_data& global_data_for(CDM_HANDLE handle);

// Adds an attachment of the calling process. The global data and its lock exist while there is one.
cdm_process_data& attach_global_lock();
// Takes attachments of the calling process away; its record goes with the last.
void detach_global_lock(cdm_process_data& process, u32 count);
// Detaches the dead processes that are not users. detach_global_lock does this too.
void detach_the_dead(cdm_global_data& global);

bool is_dead(const cdm_process_data& process);

// Holds one of the data manager's locks for a scope, and traces taking and releasing it.
class HeldLock {
 public:
  HeldLock(u32 lock, const char* request_note, const char* release_note);
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock();

 private:
  u32 lock_;
  const char* release_note_;
};

class GlobalLock : public HeldLock {
 public:
  explicit GlobalLock(const cdm_global_data& global)
      : HeldLock(global.lock, "request_global_lock", "release_global_lock") {}
};

class DefinitionsLock : public HeldLock {
 public:
  explicit DefinitionsLock(const cdm_global_data& global)
      : HeldLock(global.definitions_lock, "request_definitions_lock", "release_definitions_lock") {}
};

}  // namespace cdm
