/*
 * Runs an installer as a separate process, feeds it keys and clicks through xdotool, and follows
 * it through X utilities and its trace file. The waits go through `await`, which polls a condition
 * and throws with the end of the trace when time runs out. Keys go to whatever has the focus, not
 * to a stored window, so a Window must be constructed, and thereby waited for, before it is used.
 * An Installer remembers how far it has read the trace, so its lines must be awaited in the order
 * in which they are written.
 */
#include "system/driver.h"

#include <iterator>
#include <sstream>
#include <stdexcept>

#include "base/text.h"
#include "profile/profile.h"
#include "support/sandbox.h"

namespace driver {
namespace {

namespace fs = std::filesystem;

const std::string kCaption = "Orvanel/2 Installation";

std::string trace() { return support::read_file(support::drive_c() / "TRACE.LOG"); }

// Gives the length that the trace has already.
std::size_t direct_trace() {
  constexpr char kFile[] = "C:\\TRACE.LOG";
  // The size counts the terminating zero, which is stored with the path.
  PrfWriteProfileData(HINI_USERPROFILE, "KVX_OSS", "TRACE", kFile, sizeof kFile);
  return trace().size();
}

// The message carries at most the last 2000 characters of the trace; the minimum keeps the start
// from falling below zero when the trace is shorter.
void await(const std::string& what, const std::function<bool()>& condition) {
  if (support::eventually(condition)) return;
  const std::string all = trace();
  throw std::runtime_error("waited in vain for " + what + "; the trace ends:\n" +
                           all.substr(all.size() - std::min<std::size_t>(all.size(), 2000)));
}

// The first line that xdotool prints; empty when it fails.
std::string xdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  const support::Outcome outcome = support::run(arguments);
  return outcome.exit_code == 0 ? outcome.output.substr(0, outcome.output.find('\n')) : "";
}

}  // namespace

// The title is compared with its quotes, so "Orvanel/2 Installation" does not match a dialog whose
// caption goes on with " - Target Directory". A WM_TRANSIENT_FOR that names a window marks an
// owned one. The active window must hold the input focus too, or the first keys could be lost.
// `id_` is set anew at each attempt.
Window::Window(const std::string& title, Kind kind) {
  await("the window " + title, [&] {
    id_ = xdotool({"getactivewindow"});
    if (id_.empty()) return false;
    const std::string facts =
        support::run({"xprop", "-id", id_, "_NET_WM_NAME", "WM_TRANSIENT_FOR"}).output;
    const Kind found = text::contains(facts, "window id") ? kOwned : kTopLevel;
    return text::contains(facts, '"' + title + '"') && (kind == kAny || kind == found) &&
           xdotool({"getwindowfocus"}) == id_;
  });
}

const Window& Window::press(const std::string& keys) const {
  std::istringstream words("key " + keys);
  // "Tab Right" becomes the arguments key, Tab and Right; the empty braces are the iterator for
  // the end of the stream.
  xdotool({std::istream_iterator<std::string>(words), {}});
  return *this;
}

const Window& Window::type(const std::string& text) const {
  // The double dash keeps a text that begins with a dash from being read as an option.
  xdotool({"type", "--delay", "2", "--", text});
  return *this;
}

// Turns the y axis over, since the screen counts from the top. With top 100, height 400 and y 75
// the pointer goes to 100 + 400 * 925 / 1000 = 470. Multiplying first matters in integer
// arithmetic.
const Window& Window::click(int x, int y) const {
  const auto [left, top, width, height] = area();
  xdotool({"mousemove", std::to_string(left + width * x / 1000),
           std::to_string(top + height * (1000 - y) / 1000), "click", "1"});
  return *this;
}

Window::Area Window::area() const {
  const std::string facts = support::run({"xwininfo", "-id", id_}).output;
  const auto measure = [&](const std::string& name) {
    return std::stoi(facts.substr(facts.find(name) + name.size()));
  };
  return {measure("Absolute upper-left X:"), measure("Absolute upper-left Y:"), measure("Width:"),
          measure("Height:")};
}

// A window that is gone and one that is merely hidden both count as ended, as neither is reported
// as viewable.
void Window::await_end() const {
  await("the end of a window", [&] {
    return !text::contains(support::run({"xwininfo", "-id", id_}).output, "IsViewable");
  });
}

Window dialog(const std::string& name) { return Window(kCaption + " - " + name); }

Window main_window() { return Window(kCaption, Window::kTopLevel); }

// `read_so_far_` is declared before `process_` and so is initialised first: the trace is directed
// to its file before the program starts, and lines of earlier installers are skipped.
Installer::Installer(const fs::path& program, const fs::path& directory)
    : read_so_far_(direct_trace()), process_({"env", "-C", directory, "KVX_TRACE=QIS", program}) {}

std::string Installer::await_trace(const std::string& text) {
  std::string rest;
  await("the trace line " + text, [&] {
    const std::string all = trace();
    const std::size_t start = all.find(text, read_so_far_);
    const std::size_t end = all.find('\r', start);
    // Without the carriage return the line is still being written. A text that is not found ends
    // here too, because a search from npos gives npos.
    if (end == std::string::npos) return false;
    rest = all.substr(start + text.size(), end - start - text.size());
    read_so_far_ = end;
    return true;
  });
  return rest;
}

// Takes the next message that was traced, whichever it is, so a box that the test did not expect
// throws at once and does not run into the time limit.
Window Installer::box(u32 message) {
  const std::string shown = await_trace("Message ID I4 ");
  if (shown != std::to_string(message)) {
    throw std::runtime_error(text::format("message %s in place of %u", shown.c_str(), message));
  }
  return Window(kCaption, Window::kOwned);
}

Window Installer::diskette_prompt(int number) {
  // The copy dialog stays open from one diskette to the next, so only the trace tells when it asks
  // again.
  await_trace("Next disk    I4 " + std::to_string(number));
  return dialog("Copy Progress");
}

void Installer::install() { main_window().press("alt+i"); }

void insert_diskette(const fs::path& folder) {
  const fs::path drive = support::root() / "drives" / "a";
  // Takes away the link and not the folder behind it; creating the new link would fail while the
  // old one exists.
  fs::remove(drive);
  fs::create_directory_symlink(folder, drive);
}

void write_source(const fs::path& folder, const std::vector<std::string>& script) {
  std::string lines;
  for (const std::string& line : script) lines += line + "\r\n";
  support::write_file(folder / "KVXINST.SCR", lines);
  for (const char* help : {"KVXINST.HLP", "KVXLSM.HLP"}) {
    fs::copy_file(support::build_dir() / "media" / "lan" / help, folder / help,
                  fs::copy_options::overwrite_existing);
  }
}

}  // namespace driver
