/*
 * Runs a body in a forked child with a root folder of its own, then checks that no process is
 * left. enter sets KVX_ROOT, from which root and drive_c derive their paths, so these follow the
 * environment of the process that calls them. The parent acts as subreaper: orphans of the body
 * come to it, get time to end, and are killed if they stay.
 */
#include "support/sandbox.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace support {
namespace {

namespace fs = std::filesystem;

// Reaps the processes that have ended, and tells whether that was all of them.
bool no_child_left() {
  pid_t child = 0;
  while ((child = waitpid(-1, nullptr, WNOHANG)) > 0) continue;
  // waitpid gives 0 while children still run and -1 when there are none.
  return child < 0;
}

// Killing a process hands its own children to this one, so the list is read again after each wait,
// until wait finds no child.
void kill_children() {
  do {
    std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
    for (pid_t child = 0; children >> child;) {
      std::cerr << "Left behind: " << read_file("/proc/" + std::to_string(child) + "/comm");
      kill(child, SIGKILL);
    }
  } while (wait(nullptr) > 0);
}

[[noreturn]] void enter(const fs::path& new_root, const std::function<int()>& body) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setenv("KVX_ROOT", new_root.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", new_root.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // or Qt may start a bus, which would stay
  for (const char* name : {"KVX_TRACE", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
  fs::create_directories(drive_c());
  fs::current_path(drive_c());
  // Exits instead of returning, because the code after the fork is the parent's.
  std::exit(body());
}

}  // namespace

int run_in_sandbox(const std::function<int()>& body) {
  std::string new_root = fs::temp_directory_path() / "kvx-test-XXXXXX";
  if (mkdtemp(new_root.data()) == nullptr) return 1;

  // Detached processes, such as the server, become children of this one when their parent ends.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  const pid_t child = fork();
  if (child == 0) enter(new_root, body);

  int status = 0;
  // Orphans may end first, so the waiting goes on until the child itself, whose status is then the
  // last one stored.
  for (pid_t ended = 0; ended != child && ended >= 0;) ended = wait(&status);
  if (WIFSIGNALED(status)) std::cerr << "Ended by signal " << WTERMSIG(status) << "\n";
  // A body that failed skips the wait of up to 30 seconds for stragglers.
  const bool passed = child > 0 && status == 0 && eventually(no_child_left);
  kill_children();
  fs::remove_all(new_root);
  return passed ? 0 : 1;
}

fs::path root() { return std::getenv("KVX_ROOT"); }

fs::path drive_c() { return root() / "drives" / "c"; }

fs::path build_dir() { return KVX_BUILD_DIR; }

std::string read_file(const fs::path& path) {
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

void write_file(const fs::path& path, std::string_view content) {
  fs::create_directories(fs::absolute(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

bool eventually(const std::function<bool()>& condition) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  // Tested before the deadline, so a condition that already holds costs no sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

}  // namespace support
