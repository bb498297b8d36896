#pragma once

#include <string>

#include "kit/window.h"
#include "resources/ids.h"
#include "status.h"

// One system message box.
class QMB {
 public:
  // With a help id other than 0 the box has a Help button.
  QMB(std::string caption, std::string text, const kit::Window& owner, u16 help_id);
  ~QMB();

  void SetType(u32 style);
  QmbResult Show();

 private:
  HWND owner_;
  std::string text_;
  std::string caption_;
  u16 help_id_;
  u32 style_ = MB_OK;
};

// Shows a message from the window thread. The answer is also left in glb_mbox_result.
QmbResult do_pop_up(u32 id, const kit::Window& owner);
