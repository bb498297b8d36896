#pragma once

#include <optional>

#include "status.h"
#include "windows/dialog.h"

// Shows how far the copying has come, and asks for the next diskette. Unlike the other dialogs it
// stays on screen while the script thread works; glb_curr_dsd points at it for exactly that time.
// It ends with 0 when the copying is over, with IDC_CLOSE, or with IDC_STOP.
class DSD : public DLG {
 public:
  DSD(kit::Window& parent, u32 template_id, u32 help_panel);
  ~DSD() override;

  void Expose() override;
  void ButtonClick(u32 id) override;
  void quit_pressed() override;

  // Asks for the next diskette. The dialog clears glb_change_disk_sem once it is in the drive.
  InstStatus dsd_change_disk(i32 copied, i32 next);
  void dsd_update_progress_bar();
  void dsd_end_disk_sel_dlg();

  // While the user is asked whether to stop, the script must not pass the copying. The dialog then
  // takes its request, and posts it again after the answer.
  bool holds_back(const kit::Event& request);

 private:
  void stop() override;
  void end(i32 result);
  bool dsd_check_disk();
  void start_disk(i32 number);
  void draw_bar(i32 width, kit::RasterOp operation = kit::RasterOp::kNormal);

  kit::PushButton ok_{*this, IDC_OK};
  kit::PushButton close_{*this, IDC_CLOSE};
  kit::FixedText upper_text_{*this, IDC_UPPER_TEXT};
  kit::FixedText lower_text_{*this, IDC_LOWER_TEXT};
  kit::Control bar_frame_{*this, IDC_BAR_FRAME};

  kit::Point bar_corner_;
  kit::Dimension full_bar_;
  i32 shown_width_ = 0;
  u64 total_ = 0;  // the bytes that fill the bar
  i32 expected_disk_ = 0;

  bool asking_to_stop_ = false;
  std::optional<kit::Event> held_back_;
};
