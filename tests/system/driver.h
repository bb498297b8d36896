// Drives the shipped programs as a user would, with real keys and clicks on an X server. A wait
// that is not ended throws.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace driver {

// A window that has the focus.
class Window {
 public:
  enum Kind { kTopLevel, kOwned, kAny };
  struct Area {
    int left, top, width, height;
  };

  // Waits until a window with that title has the focus.
  explicit Window(const std::string& title, Kind kind = kAny);

  // Key names as xdotool has them, separated by blanks.
  const Window& press(const std::string& keys) const;
  const Window& type(const std::string& text) const;
  // From the lower left corner, in thousandths of the window's width and height.
  const Window& click(int x, int y) const;
  void await_end() const;
  // Presses the keys, and waits until that has ended the window.
  void answer(const std::string& keys) const { press(keys).await_end(); }

  const std::string& id() const { return id_; }
  Area area() const;

 private:
  std::string id_;
};

// One of the installer's dialogs, by the end of its caption.
Window dialog(const std::string& name);
Window main_window();

// A running installer. All its boxes look alike from outside, so its trace tells which one is up.
class Installer {
 public:
  // `program` is INSTALL.EXE or KVXINST.EXE; `directory` becomes its current one.
  Installer(const std::filesystem::path& program, const std::filesystem::path& directory);

  // Waits for the next box, which must be this one.
  Window box(u32 message);
  // Waits until the copy dialog asks for that diskette.
  Window diskette_prompt(int number);
  // Waits for a text that was traced after the last one awaited; gives the rest of its line.
  std::string await_trace(const std::string& text);

  // Presses Install.
  void install();

  int pid() const { return process_.pid(); }
  int wait() { return process_.wait(); }
  int kill(int signal = SIGKILL) { return process_.kill(signal); }

 private:
  std::size_t read_so_far_;
  support::Process process_;
};

// Makes the folder drive A:.
void insert_diskette(const std::filesystem::path& folder);

// Writes KVXINST.SCR and the help files into a folder.
void write_source(const std::filesystem::path& folder, const std::vector<std::string>& script);

}  // namespace driver
