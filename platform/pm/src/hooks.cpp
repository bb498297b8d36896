#include "hooks.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "cp/programs.h"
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
  auto* const found = std::find_if(all.hooks.begin(), all.hooks.end(), [&](const Hook& each) {
    return each.handle != 0 && each.queue == wanted.queue && each.type == wanted.type &&
           std::string_view(each.library) == wanted.library &&
           std::string_view(each.procedure) == wanted.procedure;
  });
  return found != all.hooks.end() ? found : nullptr;
}

bool queue_lives(Registry& all, HMQ handle) {
  const Queue* queue = all.queues.find(handle);
  return queue != nullptr && cp::process_lives(queue->process);
}

// Copies, because a hook may take its time, and may set or release hooks itself.
std::vector<Hook> own_hooks(HookType type) {
  std::vector<Hook> hooks;
  if (this_queue() == 0) return hooks;
  const std::scoped_lock lock(registry()->lock);
  for (const Hook& hook : registry()->hooks) {
    if (hook.handle != 0 && hook.queue == this_queue() && hook.type == type) hooks.push_back(hook);
  }
  return hooks;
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
    if (procedure != nullptr && procedure(hook.anchor, message, TRUE) != FALSE) return true;
  }
  return false;
}

void run_destroy_hooks(HWND window) {
  for (const Hook& hook : own_hooks(HK_DESTROYWINDOW)) {
    if (auto* const procedure = load<DestroyWindowHook>(hook)) procedure(hook.anchor, window, 0);
  }
}

}  // namespace pm

using pm::fail;

u32 WinQueryWindowULong(HWND window, WindowWord /*which*/) {
  pm::Registry* all = pm::registry();
  if (all == nullptr) return fail<u32>(PMERR_NO_RESOURCES);
  const std::scoped_lock lock(all->lock);
  const pm::Queue* queue = all->queue_of(window);
  return queue != nullptr ? queue->handle : fail<u32>(PMERR_INVALID_HWND);
}

bool WinSetHook(HMQ queue, HookType type, HMODULE module, const char* procedure) {
  std::optional<pm::Hook> wanted = pm::describe(queue, type, module, procedure);
  if (!wanted) return fail(PMERR_INVALID_PARM);
  pm::Registry* all = pm::registry();
  if (all == nullptr) return fail(PMERR_NO_RESOURCES);

  const std::scoped_lock lock(all->lock);
  if (!pm::queue_lives(*all, queue)) return fail(PMERR_INVALID_HMQ);
  pm::Hook* hook = pm::find_same(*all, *wanted);
  if (hook == nullptr) {
    hook = all->hooks.add([all](const pm::Hook& old) { return !pm::queue_lives(*all, old.queue); });
    if (hook == nullptr) return fail(PMERR_NO_RESOURCES);
    wanted->handle = hook->handle;
    wanted->anchor = all->queues.find(queue)->anchor;
    *hook = *wanted;
  }
  ++hook->uses;
  return true;
}

bool WinReleaseHook(HMQ queue, HookType type, HMODULE module, const char* procedure) {
  const std::optional<pm::Hook> wanted = pm::describe(queue, type, module, procedure);
  pm::Registry* all = pm::registry();
  if (!wanted || all == nullptr) return fail(PMERR_INVALID_PARM);

  const std::scoped_lock lock(all->lock);
  pm::Hook* hook = pm::find_same(*all, *wanted);
  if (hook == nullptr) return fail(PMERR_INVALID_PARM);
  if (--hook->uses == 0) all->hooks.remove(hook->handle);
  return true;
}
