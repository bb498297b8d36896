#include "hooks.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "cp/programs.h"
#include "last_error.h"
#include "queues.h"
#include "registry.h"

namespace pm {
namespace {

// Nothing when the module has no such procedure.
std::optional<Hook> describe(HMQ queue, HookType type, HMODULE module, const char* procedure) {
  void* address = nullptr;
  Dl_info symbol{};
  if (DosQueryProcAddr(module, procedure, &address) != NO_ERROR || dladdr(address, &symbol) == 0) {
    return std::nullopt;
  }
  std::error_code error;
  const std::string library = std::filesystem::canonical(symbol.dli_fname, error);

  Hook hook{.queue = queue, .type = type};
  text::copy(hook.library, library);
  text::copy(hook.procedure, procedure);
  const bool fits = library == hook.library && std::string_view(procedure) == hook.procedure;
  return !error && fits ? std::optional(hook) : std::nullopt;
}

Hook* find_same(Registry& all, const Hook& wanted) {
  return all.hooks.find_if([&](const Hook& each) {
    return each.queue == wanted.queue && each.type == wanted.type &&
           std::string_view(each.library) == wanted.library &&
           std::string_view(each.procedure) == wanted.procedure;
  });
}

// Copies, because a hook may take its time, and may set or release hooks itself.
std::vector<Hook> own_hooks(HookType type) {
  if (this_queue() == 0) return {};
  const std::scoped_lock lock(registry()->lock);
  return registry()->hooks.copy_if(
      [type](const Hook& each) { return each.queue == this_queue() && each.type == type; });
}

// Null when the library has gone. Once loaded it stays.
template <typename Procedure>
Procedure* load(const Hook& hook) {
  void* library = dlopen(hook.library, RTLD_NOW | RTLD_NODELETE);
  if (library == nullptr) return nullptr;
  void* procedure = dlsym(library, hook.procedure);
  dlclose(library);
  return reinterpret_cast<Procedure*>(procedure);
}

}  // namespace

bool run_input_hooks(QMSG* message) {
  for (const Hook& hook : own_hooks(HK_INPUT)) {
    auto* const procedure = load<InputHook>(hook);
    if (procedure != nullptr && procedure(this_anchor(), message, TRUE) != FALSE) return true;
  }
  return false;
}

void run_destroy_hooks(HWND window) {
  for (const Hook& hook : own_hooks(HK_DESTROYWINDOW)) {
    if (auto* const procedure = load<DestroyWindowHook>(hook)) procedure(this_anchor(), window, 0);
  }
}

}  // namespace pm

bool WinSetHook(HMQ queue, HookType type, HMODULE module, const char* procedure) {
  std::optional<pm::Hook> wanted = pm::describe(queue, type, module, procedure);
  if (!wanted) return pm::fail(PMERR_INVALID_PARM);
  pm::Registry* all = pm::registry();
  if (all == nullptr) return false;

  const std::scoped_lock lock(all->lock);
  if (all->live_queue(queue) == nullptr) return pm::fail(PMERR_INVALID_HMQ);
  pm::Hook* hook = pm::find_same(*all, *wanted);
  if (hook == nullptr) {
    hook = all->hooks.add([all](const pm::Hook& old) { return !all->live_queue(old.queue); });
    if (hook == nullptr) return pm::fail(PMERR_NO_RESOURCES);
    wanted->handle = hook->handle;
    *hook = *wanted;
  }
  ++hook->uses;
  return true;
}

bool WinReleaseHook(HMQ queue, HookType type, HMODULE module, const char* procedure) {
  const std::optional<pm::Hook> wanted = pm::describe(queue, type, module, procedure);
  if (!wanted) return pm::fail(PMERR_INVALID_PARM);
  pm::Registry* all = pm::registry();
  if (all == nullptr) return false;

  const std::scoped_lock lock(all->lock);
  pm::Hook* hook = pm::find_same(*all, *wanted);
  if (hook == nullptr) return pm::fail(PMERR_INVALID_PARM);
  if (--hook->uses == 0) all->hooks.remove(hook->handle);
  return true;
}
