/*
 * Starts Xvfb and then openbox, waits until each reports that it is ready, and puts the display's
 * name into the environment for children started later.
 */
#include "support/display.h"

#include <unistd.h>

#include <stdexcept>

#include "support/sandbox.h"

namespace support {

Display::Display()
    : server_({"Xvfb", "-displayfd", std::to_string(Process::kChannel), "-screen", "0",
               "1280x960x24", "-nolisten", "tcp", "-noreset"},
              root() / "xvfb.log") {
  // The server writes its number and a line feed once it takes clients.
  std::string name = ":";
  // The number 1 gives ":1". If the server ends first, read returns 0 and the name stays ":".
  for (char c = 0; read(server_.channel(), &c, 1) == 1 && c != '\n';) name += c;
  if (name == ":") throw std::runtime_error("no X server: " + read_file(root() / "xvfb.log"));
  setenv("DISPLAY", name.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  for (const char* folder : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    setenv(folder, root().c_str(), 1);

  const std::filesystem::path ready = root() / "window-manager-ready";
  window_manager_.emplace(std::vector<std::string>{"openbox", "--sm-disable", "--startup",
                                                   "touch '" + ready.string() + "'"},
                          root() / "openbox.log");
  if (!eventually([&] { return remove(ready); })) throw std::runtime_error("no window manager");
}

Display::~Display() {
  // The window manager is a client of the server, so it goes first. SIGTERM then lets the server
  // remove its lock file, which SIGKILL would not.
  window_manager_.reset();
  server_.kill(SIGTERM);
}

}  // namespace support
