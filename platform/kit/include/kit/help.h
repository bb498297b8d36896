#pragma once

#include <memory>
#include <string>

#include "pm/messages.h"

namespace kit {

// Sent to a help instance.
constexpr u32 HM_SET_ACTIVE_WINDOW = 0x0224;      // mp1: the frame that the help serves
constexpr u32 HM_SET_HELP_WINDOW_TITLE = 0x0227;  // mp1 points at the title

// Shows panels of help files in a window that opens beside the dialog on top, or else beside the
// active window, and that no dialog blocks.
//
// A help file is Markdown in UTF-8. A panel starts at a heading that names its ids, and reaches to
// the next such heading:
//
//   # Copy progress {700 2103}
class HelpDisplay {
 public:
  // `files` are drive paths separated by blanks. They are read at once, so they may go afterwards.
  explicit HelpDisplay(const std::string& files);
  HelpDisplay(const HelpDisplay&) = delete;
  HelpDisplay& operator=(const HelpDisplay&) = delete;
  ~HelpDisplay();

  // True when one of the files could not be read.
  bool Error() const;

  // The help instance.
  HWND Handle() const;

  // False, with nothing shown, when no file has the panel.
  bool Show(u32 panel);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace kit
