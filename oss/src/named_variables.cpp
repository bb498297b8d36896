// System-wide pairs of a name and a value, by which processes find their shared records.

#include <string_view>

#include "base/text.h"
#include "handles.h"
#include "heap.h"
#include "library_data.h"

namespace oss {

struct named_var_ds {
  SharedAddress<named_var_ds> next;
  SharedAddress<named_var_ds> prev;
  // At most 31 characters and the closing zero.
  char name[32];
  u32 value;
};
// Processes share these records, so all of them must agree on the layout: two links of 4 bytes,
// the name's 32 and the value's 4.
static_assert(sizeof(named_var_ds) == 44);

}  // namespace oss

using namespace oss;

namespace {

constexpr Module kModule("ossvar.c");

bool is_valid_name(const char* psz_name) {
  if (psz_name == nullptr) {
    kModule.note("psz_name is NULL");
    return false;
  }
  if (std::string_view(psz_name).size() >= sizeof named_var_ds::name) {
    kModule.note("psz_name is too long");
    return false;
  }
  return true;
}

// Calls `action` under the list's mutex with the variable of that name, or with null.
template <typename Action>
OSS_RC with_variable(const char* name, Action action, const char* function = __builtin_FUNCTION()) {
  if (!is_valid_name(name)) return OSS_RC_INVALID_PARAMETER;
  if (!process.attached()) return kModule.report(kNotAttached, function);
  // Held until the action returns, so that finding and changing are one step for other processes.
  // Otherwise two callers setting the same new name could both miss it and both create it.
  const MutexLock lock(shared().hmtxNamed);
  if (!lock.held()) return kModule.check(lock.result(), function);
  return action(shared().named_variables.find(
      [name](const named_var_ds& variable) { return text::in_field(variable.name) == name; }));
}

// Runs under the mutex that with_variable holds. Whatever the heap's error was, the caller gets
// OSS_RC_NO_MEMORY, and the original number appears only in the note.
OSS_RC create_variable(const char* name, u32 value) {
  named_var_ds* variable = nullptr;
  if (const OSS_RC rc = new_in_heap(&variable, kModule.file())) {
    kModule.note(text::format("oss_calloc_mem named variable failed %ld", i64{rc}));
    kModule.note("unable to create named variable");
    return OSS_RC_NO_MEMORY;
  }
  text::copy(variable->name, name);
  variable->value = value;
  // Appended only once name and value are filled in, so a failed allocation leaves the list as it
  // was.
  shared().named_variables.append(variable);
  return OSS_RC_OK;
}

}  // namespace

OSS_RC oss_set_named_variable(const char* name, u32 value) {
  return with_variable(name, [=](named_var_ds* variable) -> OSS_RC {
    if (variable == nullptr) return create_variable(name, value);
    variable->value = value;
    return OSS_RC_OK;
  });
}

// An unknown name sets the value to 0. When the name is invalid, the process is not attached or
// the mutex cannot be had, the action does not run and the value stays untouched.
OSS_RC oss_query_named_variable(const char* name, u32* value) {
  if (value == nullptr) return kModule.report(OSS_RC_INVALID_PARAMETER);
  return with_variable(name, [=](const named_var_ds* variable) {
    *value = variable != nullptr ? variable->value : 0;
    return variable != nullptr ? OSS_RC_OK : OSS_RC_VARIABLE_NOT_FOUND;
  });
}

OSS_RC oss_delete_named_variable(const char* name) {
  return with_variable(name, [](named_var_ds* variable) {
    if (variable == nullptr) return OSS_RC_VARIABLE_NOT_FOUND;
    kModule.note(text::format("DestroyNamedVariable - 0x%lx", reinterpret_cast<u64>(variable)));
    // The record must leave the list before its memory is released, or its neighbours would still
    // link to a freed block.
    shared().named_variables.remove(variable);
    oss_release_mem(variable);
    return OSS_RC_OK;
  });
}
