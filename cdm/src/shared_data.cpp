#include "shared_data.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>

#include "base/scope_exit.h"
#include "shared_heap.h"
#include "small_module.h"
#include "standard_module.h"
#include "storage_modules.h"

namespace cdm {
namespace {

constexpr const char* kGlobalVariable = "CDM_GLOBAL_DATA";

// Known only while this process is attached: afterwards another may free the record.
std::atomic<cdm_global_data*> known_global_data;

auto hold_system_lock() {
  oss_request_sys_lock();
  return ScopeExit(oss_release_sys_lock);
}

// ---- Records that are found by name. The shared heap lies low enough for a variable's 32 bits.

template <typename Record>
Record* find_record(const char* variable) {
  u32 address = 0;
  const OSS_RC rc = oss_query_named_variable(variable, &address);
  if (rc != OSS_RC_VARIABLE_NOT_FOUND) kCdmLog.check("oss_query_named_variable", rc);
  return rc == OSS_RC_OK ? reinterpret_cast<Record*>(std::uintptr_t{address}) : nullptr;
}

template <typename Record>
Record& publish(const char* variable, Shared<Record> record) {
  const auto address = static_cast<u32>(reinterpret_cast<std::uintptr_t>(record.get()));
  if (!record ||
      !kCdmLog.check("oss_set_named_variable", oss_set_named_variable(variable, address))) {
    fail(CDM_NO_MEMORY, std::string("unable to allocate ") + variable);
  }
  return *record.release();
}

// The name may have passed to a newer record, as process ids are used again.
template <typename Record>
void withdraw(const char* variable, Record* record) {
  if (find_record<Record>(variable) == record) {
    kCdmLog.check("oss_delete_named_variable", oss_delete_named_variable(variable));
  }
  replace_block(record);
}

std::array<char, 32> process_variable(u32 pid) {
  std::array<char, 32> name;
  std::snprintf(name.data(), name.size(), "CDM_PROCESS_DATA_%lx", static_cast<unsigned long>(pid));
  return name;
}

void discard_process_data(cdm_process_data& process) {
  kCdmLog.note("discard_process_data");
  for (std_db_state*& state : process.std_states) discard_std_state(state);
  forget_dsms(process);
  withdraw(process_variable(process.pid).data(), &process);
}

u64 own_key() {
  u64 key = 0;
  kCdmLog.check("oss_get_process_key", oss_get_process_key(&key));
  return key;
}

// Discards the processes that have detached or died, and counts the attachments of the others.
void count_attachments(cdm_global_data& global) {
  u32 count = 0;
  for (cdm_process_data** link = &global.first_attached; *link != nullptr;) {
    cdm_process_data& process = **link;
    if (process.attachments == 0 || (!process.is_user && is_dead(process))) {
      *link = process.next_attached;
      discard_process_data(process);
    } else {
      count += process.attachments;
      link = &process.next_attached;
    }
  }
  global.lock_users = count;
}

}  // namespace

cdm_process_data& get_process_data() {
  kCdmLog.note("get_process_data");
  u32 pid = 0;
  kCdmLog.check("oss_get_pid", oss_get_pid(&pid));
  const auto variable = process_variable(pid);
  auto* found = find_record<cdm_process_data>(variable.data());
  if (found != nullptr && found->key == own_key()) return *found;

  kCdmLog.note("allocating Per process data");
  Shared<cdm_process_data> process = allocate_record<cdm_process_data>();
  if (process) {
    process->pid = pid;
    process->key = own_key();
    enter_built_in_dsms(*process);
  }
  return publish(variable.data(), std::move(process));
}

cdm_global_data* attached_global_data() { return known_global_data; }

cdm_global_data& global_data_for(CDM_HANDLE handle) {
  cdm_global_data* global = known_global_data;
  if (handle != kHandle || global == nullptr) fail(CDM_BAD_HANDLE, "bad handle");
  return *global;
}

cdm_process_data& attach_global_lock() {
  kCdmLog.note("attach_global_lock");
  const auto system_lock = hold_system_lock();
  cdm_process_data& process = get_process_data();
  auto* global = find_record<cdm_global_data>(kGlobalVariable);
  if (global == nullptr) global = &publish(kGlobalVariable, allocate_record<cdm_global_data>());

  for (u32* lock : {&global->lock, &global->definitions_lock}) {
    if (*lock == 0) kCdmLog.check("oss_create_lock", oss_create_lock(lock, FALSE));
  }
  if (process.attachments == 0) {
    process.next_attached = global->first_attached;
    in_this_order();
    global->first_attached = &process;
  }
  ++process.attachments;
  ++global->lock_users;
  known_global_data = global;
  return process;
}

void detach_global_lock(cdm_process_data& process, u32 count) {
  kCdmLog.note("detach_global_lock");
  const auto system_lock = hold_system_lock();
  cdm_global_data* global = known_global_data;
  process.attachments -= count;
  if (process.attachments == 0) known_global_data = nullptr;

  count_attachments(*global);
  if (global->lock_users > 0) return;
  for (u32* lock : {&global->lock, &global->definitions_lock}) {
    kCdmLog.check("oss_destroy_lock", oss_destroy_lock(std::exchange(*lock, 0)));
  }
  // An image that could not be written back waits in the record for the next user.
  if (std::ranges::none_of(global->small_images, is_unwritten)) withdraw(kGlobalVariable, global);
}

void detach_the_dead(cdm_global_data& global) {
  const auto system_lock = hold_system_lock();
  count_attachments(global);
}

bool is_dead(const cdm_process_data& process) {
  return oss_query_process(process.key) == OSS_RC_NOT_FOUND;
}

HeldLock::HeldLock(u32 lock, const char* request_note, const char* release_note)
    : lock_(lock), release_note_(release_note) {
  kCdmLog.note(request_note);
  kCdmLog.check("oss_request_lock", oss_request_lock(lock_, OSS_WAIT_FOREVER));
}

HeldLock::~HeldLock() {
  kCdmLog.note(release_note_);
  kCdmLog.check("oss_release_lock", oss_release_lock(lock_));
}

}  // namespace cdm
