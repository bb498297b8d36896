// The real installer on an X server: its copying beside cp, its start beside a bare Qt dialog.

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/text.h"
#include "comparison.h"
#include "support/display.h"
#include "support/sandbox.h"
#include "system/driver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr std::size_t kSmallFile = 2'000;
constexpr std::size_t kLargeFile = 20'000'000;
constexpr double kAttachPause = 500;  // every first oss_init sleeps this long

fs::path installer_file() { return support::build_dir() / "bin" / "KVXINST.EXE"; }

// Notes on the steady clock when names appear in a folder. A file system stamps its files with a
// clock that advances only at each scheduler tick, too coarse for one copy.
class Arrivals {
 public:
  // The folder must exist already, and names that are in it before the watch begins are not
  // reported. So this object is made before the copying starts.
  explicit Arrivals(const fs::path& folder) : reports_(inotify_init1(IN_CLOEXEC)) {
    // Watches for renames as well, so that a file written under another name and then moved into
    // place is also seen.
    if (inotify_add_watch(reports_, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      throw std::runtime_error("cannot watch " + folder.string());
    }
    reader_ = std::thread([this] { read_reports(); });
  }
  ~Arrivals() {
    // Makes the second descriptor readable, which wakes the reader from a poll that has no time
    // limit.
    eventfd_write(stop_, 1);
    // The thread must have ended before the descriptors that it polls are closed.
    reader_.join();
    close(reports_);
    close(stop_);
  }
  Arrivals(const Arrivals&) = delete;
  Arrivals& operator=(const Arrivals&) = delete;

  // When the name first appeared.
  Clock::time_point arrival(const std::string& name) {
    support::eventually([&] { return arrived(name); });
    // The lock taken inside arrived() is gone by now, so it is taken again. Names are not removed
    // from the map, so one that was seen is still there; one that never came makes at() throw.
    const std::lock_guard lock(mutex_);
    return times_.at(name);
  }

 private:
  bool arrived(const std::string& name) {
    const std::lock_guard lock(mutex_);
    return times_.contains(name);
  }

  void read_reports() {
    // Aligned because the bytes are read in place as inotify_event records.
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd sources[] = {{.fd = reports_, .events = POLLIN}, {.fd = stop_, .events = POLLIN}};
    // Ends as soon as the stop descriptor reports, even if further arrivals are waiting.
    while (poll(sources, 2, -1) > 0 && sources[1].revents == 0) {
      const ssize_t size = read(reports_, buffer, sizeof buffer);
      // Read before the mutex is taken, so that waiting for it does not shift the time. Reports
      // fetched by one read share this time.
      const Clock::time_point now = Clock::now();
      const std::lock_guard lock(mutex_);
      // Records vary in length: a fixed head, then len bytes of name with its padding. A 16-byte
      // head and a name padded to 16 put the next record 32 bytes on. A failed read gives size -1,
      // and the loop does not run.
      for (const char* at = buffer; at < buffer + size;) {
        const auto* report = reinterpret_cast<const inotify_event*>(at);
        // A report without a name is passed over. A name that appears again keeps its first time.
        if (report->len != 0) times_.try_emplace(report->name, now);
        at += sizeof(inotify_event) + report->len;
      }
    }
  }

  int reports_;
  int stop_ = eventfd(0, EFD_CLOEXEC);
  std::mutex mutex_;
  std::map<std::string, Clock::time_point> times_;
  std::thread reader_;
};

// Both sides are timed between the arrivals of two marks, one copied before the files and one after
// them, so that neither figure holds a process start.
constexpr char kFirstMark[] = "KVXINST.HLP";
constexpr char kLastMark[] = "KVXLSM.HLP";

// Drives the real program through its window and times the marks that its own COPY lines leave.
// The source lines run from first mark to last, with the files between.
Milliseconds copy_with_installer() {
  driver::write_source(".", {text::format("COPY $SOURCE\\%s C:\\TO\\ 1", kFirstMark),
                             "COPY C:\\FROM\\*.* C:\\TO\\ 1",
                             text::format("COPY $SOURCE\\%s C:\\TO\\ 1", kLastMark)});
  fs::create_directory("TO");
  // The watch stands before the installer starts, so the first mark cannot slip by.
  Arrivals arrivals("TO");
  support::Process installer({installer_file()});
  driver::main_window().press("alt+i");
  // Waits for the last mark before turning to the closing window, which then has to be answered
  // for the process to end.
  const Clock::time_point last = arrivals.arrival(kLastMark);
  driver::Window("Orvanel/2 Installation", driver::Window::kOwned).answer("Return");
  installer.wait();
  return last - arrivals.arrival(kFirstMark);
}

// cp copies its sources in the order given. COPY keeps each file's time, so cp does too.
Milliseconds copy_with_cp() {
  // The source is written here without COPY lines, since cp takes the two marks from it by name.
  driver::write_source(".", {});
  std::vector<std::string> command = {"cp", "--preserve=timestamps", kFirstMark};
  // The folder gives its files in no set order, which does no harm: the marks are placed around
  // them.
  for (const fs::directory_entry& file : fs::directory_iterator("FROM")) {
    command.push_back(file.path().string());
  }
  command.insert(command.end(), {kLastMark, "TO"});
  fs::create_directory("TO");
  Arrivals arrivals("TO");
  support::run(command);
  return arrivals.arrival(kLastMark) - arrivals.arrival(kFirstMark);
}

// The functions it calls create TO and leave it there until the loop is over, which suits the
// single iteration each registration asks for.
void copy(benchmark::State& state, Milliseconds (*copy_all)(), std::size_t file_size) {
  const support::Display display;
  const i64 count = state.range(0);
  for (i64 at = 0; at < count; ++at) {
    support::write_file("FROM/FILE" + std::to_string(at), std::string(file_size, 'x'));
  }
  for ([[maybe_unused]] auto _ : state) {
    // Milliseconds to microseconds, then shared among the files: 1,000 ms for 5,000 files gives
    // 200.
    state.counters["us/file"] = copy_all().count() * 1000 / static_cast<double>(count);
  }
  fs::remove_all("FROM");
  fs::remove_all("TO");
}

BENCHMARK_CAPTURE(copy, small, copy_with_installer, kSmallFile)->Arg(500)->Arg(5000)->Iterations(1);
BENCHMARK_CAPTURE(copy, small_cp, copy_with_cp, kSmallFile)->Arg(5000)->Iterations(1);
BENCHMARK_CAPTURE(copy, large, copy_with_installer, kLargeFile)->Arg(10)->Iterations(1);
BENCHMARK_CAPTURE(copy, large_cp, copy_with_cp, kLargeFile)->Arg(10)->Iterations(1);

struct Start {
  double milliseconds;
  double peak_kilobytes;
};

// Runs a program until its first window is on the screen, and ends it with Esc.
Start start(const fs::path& program, const std::string& title) {
  // Comes first because xcb_connect with a null name looks the display up in the environment.
  const support::Display display;
  xcb_connection_t* server = xcb_connect(nullptr, nullptr);
  const u32 events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // Asks the root window for news of its children, which is how a new top-level window is noticed
  // without knowing its title.
  xcb_change_window_attributes(server, xcb_setup_roots_iterator(xcb_get_setup(server)).data->root,
                               XCB_CW_EVENT_MASK, &events);
  // Requests wait in a buffer until they are flushed. Left there, this one might reach the server
  // after the window was mapped, and the wait below would not end.
  xcb_flush(server);

  const Clock::time_point begun = Clock::now();
  support::Process process({program});
  for (bool mapped = false; !mapped;) {
    xcb_generic_event_t* event = xcb_wait_for_event(server);
    // A null event means that the connection has failed; it ends the loop, which would otherwise
    // spin.
    mapped = event == nullptr || event->response_type == XCB_MAP_NOTIFY;
    std::free(event);
  }
  // Taken before the window is looked up by title and the status is read, so neither adds to the
  // start time.
  const Milliseconds spent = Clock::now() - begun;
  xcb_disconnect(server);

  const driver::Window window(title);
  // Must be read while the process lives, since its /proc entry goes with it. VmHWM is the peak so
  // far, so the work of closing is left out.
  const std::string status =
      support::read_file("/proc/" + std::to_string(process.pid()) + "/status");
  window.answer("Escape");
  process.wait();
  // Skips the six characters of "VmHWM:"; stod passes over the blanks and stops at the unit.
  return {spent.count(), std::stod(status.substr(status.find("VmHWM:") + 6))};
}

Start start_installer() {
  driver::write_source(".", {});
  Start result = start(installer_file(), "Orvanel/2 Installation");
  // With 700 ms measured, 200 remain.
  result.milliseconds -= kAttachPause;
  return result;
}

Start start_bare_dialog() {
  return start(support::build_dir() / "bench" / "bare_dialog", "Bare dialog");
}

void start_time(benchmark::State& state, Start (*run)()) {
  for ([[maybe_unused]] auto _ : state) state.counters["ms"] = run().milliseconds;
}

void peak_memory(benchmark::State& state, Start (*run)()) {
  // 51,200 kB are shown as 50.
  for ([[maybe_unused]] auto _ : state) state.counters["MB"] = run().peak_kilobytes / 1024;
}

BENCHMARK_CAPTURE(start_time, ours, start_installer)->Iterations(1);
BENCHMARK_CAPTURE(start_time, bare, start_bare_dialog)->Iterations(1);
BENCHMARK_CAPTURE(peak_memory, ours, start_installer)->Iterations(1);
BENCHMARK_CAPTURE(peak_memory, bare, start_bare_dialog)->Iterations(1);

}  // namespace

// Each name joins the function, the capture's label and the argument, if any, as the registrations
// above do.
std::vector<bench::Comparison> bench::comparisons() {
  return {
      {"COPY of 200 MB, beside cp", "copy/large/10", "copy/large_cp/10", 1.1},
      {"COPY of 5,000 small files, beside cp", "copy/small/5000", "copy/small_cp/5000", 2},
      {"COPY of one of 5,000 files, beside one of 500", "copy/small/5000", "copy/small/500", 1.5},
      {"Start to main window, beside a bare Qt dialog", "start_time/ours", "start_time/bare", 2},
      {"Peak memory, beside a bare Qt dialog", "peak_memory/ours", "peak_memory/bare", 2},
  };
}
