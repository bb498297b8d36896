/*
 * Gives windows their handles from the shared registry and keeps a private map from handle to
 * object, through which messages reach a window's procedure. A window made on a thread without a
 * queue has handle 0 and is in neither.
 */
#include "host/window.h"

#include <map>
#include <mutex>

#include "hooks.h"
#include "host/display.h"
#include "queues.h"
#include "registry.h"

namespace host {
namespace {

std::map<HWND, Window*>& own_windows() {
  static auto* const windows = new std::map<HWND, Window*>;
  return *windows;
}

HWND new_handle() {
  if (pm::this_queue() == 0) return 0;
  pm::Registry& all = *pm::registry();
  const std::scoped_lock lock(all.lock);
  // Entries whose queue or process is gone are reused.
  pm::WindowEntry* entry = all.windows.add(
      [&all](const pm::WindowEntry& old) { return all.queue_of(old.handle) == nullptr; });
  if (entry == nullptr) return 0;
  entry->queue = pm::this_queue();
  return entry->handle;
}

}  // namespace

Window::Window() : handle_(new_handle()) {
  if (handle_ != 0) own_windows()[handle_] = this;
}

Window::~Window() {
  if (handle_ == 0) return;
  own_windows().erase(handle_);
  pm::run_destroy_hooks(handle_);

  pm::Registry& all = *pm::registry();
  const std::scoped_lock lock(all.lock);
  all.windows.remove(handle_);
  // Wakes senders that wait for this window, so that they find it gone.
  all.senders.notify_all();
}

Window* Window::find(HWND handle) {
  // Other threads turn back before they touch the map, which has no lock.
  if (!on_display_thread()) return nullptr;
  const auto found = own_windows().find(handle);
  return found == own_windows().end() ? nullptr : found->second;
}

MRESULT Window::deliver(const QMSG& message) {
  Window* window = find(message.hwnd);
  return window == nullptr ? 0 : window->procedure(message);
}

}  // namespace host
