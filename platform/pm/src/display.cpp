#include "host/display.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QLoggingCategory>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "base/scope_exit.h"

namespace host {
namespace {

std::mutex connecting;
std::atomic<bool> connected = false;
thread_local bool is_display_thread = false;

// The application is never destroyed: a program may exit from anywhere, with windows still up.
void start_application(const char* platform) {
  // Qt keeps referring to both.
  static std::array<const char*, 4> arguments = {program_invocation_short_name, "-platform",
                                                 platform, nullptr};
  static int count = arguments.size() - 1;

  // Qt's warnings mean nothing to a user; QT_LOGGING_RULES brings them back.
  QLoggingCategory::setFilterRules("*.info=false\n*.warning=false");
  new QApplication(count, const_cast<char**>(arguments.data()));
  QApplication::setQuitOnLastWindowClosed(false);
  is_display_thread = true;
  connected = true;
}

}  // namespace

bool connect_display() {
  const std::scoped_lock lock(connecting);
  if (connected) return true;
  if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
    start_application("offscreen");
    return true;
  }

  // Qt aborts when it cannot connect, so try first; a Wayland desktop is reached through its X
  // server. The trial stays open meanwhile, because a server resets when its last client leaves.
  xcb_connection_t* trial = xcb_connect(nullptr, nullptr);
  const ScopeExit disconnect([trial] { xcb_disconnect(trial); });
  if (xcb_connection_has_error(trial) == 0) start_application("xcb");
  return connected;
}

bool display_connected() { return connected; }

bool on_display_thread() { return is_display_thread; }

QPixmap to_pixmap(const ImageResource& image) {
  QPixmap picture;
  picture.loadFromData(image.png.data(), image.png.size(), "PNG");
  return picture;
}

}  // namespace host
