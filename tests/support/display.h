#pragma once

#include <optional>

#include "support/process.h"

namespace support {

// An X server with a window manager, for this process and those it starts from now on.
class Display {
 public:
  Display();
  ~Display();

 private:
  Process server_;
  std::optional<Process> window_manager_;
};

}  // namespace support
