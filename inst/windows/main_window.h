#pragma once

#include <array>
#include <optional>

#include "kit/controls.h"
#include "kit/window.h"
#include "status.h"

// The main window: the logo above the buttons Install, Cancel and Help. Once Install is pressed it
// only carries the script thread's requests. Making and deleting it starts up and shuts down the
// program.
class INC : public kit::TopAppWindow {
 public:
  // On entry `ok` says whether OSS has started, on return whether the message loop may run.
  explicit INC(bool& ok);
  ~INC() override;

  MRESULT Dispatch(const kit::Event& event) override;
  void ReSize(kit::Dimension canvas) override;
  void Expose() override { inc_draw_logo(); }
  void MenuCommand(u32 command) override;
  void ButtonClick(u32 id) override;
  void HelpRequest(const kit::Event& /*event*/) override { inc_help_pressed(); }

  void inc_install_pressed();

  // Shows a message of the string table, with glb_msg_arg1 and glb_msg_arg2 as its inserts.
  QmbResult inc_message_box(u32 id, const kit::Window& owner);

 private:
  enum Button { kInstall, kCancel, kHelp, kButtonCount };

  // In start_up.cpp.
  bool open_help();
  void make_buttons();
  void grow_to_minimum();
  bool may_run(bool started);

  // In logo.cpp. The first call only measures.
  void inc_draw_logo();

  void inc_cancel_pressed();
  void inc_help_pressed();
  void press(Button button);
  void emphasise(Button button);
  void move_focus(int steps);
  std::optional<u32> start_installation();

  std::array<std::optional<kit::PushButton>, kButtonCount> buttons_;
  kit::Bitmap logo_;
  bool install_started_ = false;
  u32 box_help_panel_ = 0;  // the id of the message on screen, or 0
  Button default_button_ = kInstall;
  kit::Dimension button_band_;
  std::optional<kit::Dimension> minimum_canvas_;
};
