/*
 * Shows the copying as a bar and, when installing from diskettes, leads the user from one to the
 * next. start_disk empties the bar and sets the total, and dsd_update_progress_bar compares it
 * with glb_bytes_copied. At the end of a diskette, dsd_change_disk enables OK; pressing it checks
 * the label, starts the bar again and clears glb_change_disk_sem. Every way out passes through
 * end, which withdraws glb_curr_dsd before the dialog closes.
 */
#include "windows/copy_dialog.h"

#include <cstdlib>
#include <utility>

#include "base/text.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "windows/message_box.h"
#include "windows/pointer.h"

namespace {

constexpr Tracer kTrace("indsd.obj");

constexpr auto kDisketteBytes = static_cast<u64>(1.44 * 1024 * 1024);

bool from_diskettes() { return glb_install_type == INSTALL_DISKETTE; }

// A size of 0 from the directory means that an estimate has to serve. A negative
// glb_space_needed_k is raised to 0 first, since it would become a huge number as u64, and the
// product is formed in 64 bits so that it cannot overflow.
u64 bytes_in_source() {
  if (const u32 found = co_directory_size((glb_source_dir + "\\*").c_str())) return found;
  return from_diskettes() ? kDisketteBytes
                          : static_cast<u64>(std::max(0, glb_space_needed_k.load())) * 1024;
}

// The number on the label of the diskette in the drive; 0 when it has none.
long read_label() {
  std::FILE* label = nullptr;
  if (oss_fopen(&label, "KVXINST.NUM", "r") != OSS_RC_OK) {
    kTrace.error().note("Couldn't open disk identification file");
    return 0;
  }
  long number = 0;
  if (std::fscanf(label, "%ld", &number) != 1) number = 0;
  oss_fclose(label);
  kTrace.value("Disk checked - number", number);
  return number;
}

}  // namespace

DSD::DSD(kit::Window& parent, u32 template_id, u32 help_panel)
    : DLG(parent, template_id, help_panel) {
  const auto call = kTrace.enter("DSD::Constructor");
  glb_curr_dsd = this;

  // The bar lies just inside the frame, whose position includes the dialog's border.
  const kit::Point corner = bar_frame_.GetPosition();
  const kit::Dimension size = bar_frame_.GetSize();
  bar_corner_ = {corner.x - 3, corner.y - 3};
  full_bar_ = {size.width - 2, size.height - 2};
  start_disk(1);
}

// The pointer is cleared only if it is still this dialog's, so that the end of an old one cannot
// withdraw a newer one.
DSD::~DSD() {
  const auto call = kTrace.enter("DSD::Destructor");
  if (glb_curr_dsd == this) glb_curr_dsd = nullptr;
}

void DSD::start_disk(i32 number) {
  if (from_diskettes()) {
    upper_text_.SetText(text::format(kit::ResString(IDS_COPYING_DISK).c_str(), number));
    bar_frame_.SetFocus();
    // OK stays off until dsd_change_disk has set the number to expect. Until then expected_disk_
    // is 0, which a missing label would match.
    ok_.Disable();
  } else {
    upper_text_.SetText(kit::ResString(IDS_COPYING_FILES));
  }
  lower_text_.SetText("");
  draw_bar(full_bar_.width, kit::RasterOp::kBackground);
  shown_width_ = 0;
  total_ = bytes_in_source();
  glb_bytes_copied = 0;
}

void DSD::draw_bar(i32 width, kit::RasterOp operation) {
  Draw(kit::RectangleObject{bar_corner_, {width, full_bar_.height}, operation});
}

void DSD::Expose() {
  const auto call = kTrace.enter("DSD::Expose");
  draw_bar(full_bar_.width, kit::RasterOp::kBackground);
  draw_bar(shown_width_);
}

void DSD::dsd_update_progress_bar() {
  const auto call = kTrace.enter("DSD::dsd_update_progress_bar");
  const u32 copied = glb_bytes_copied;
  // The comparison also covers a total of 0, which would otherwise be a divisor, and more bytes
  // than estimated. With a full width of 200, 512 bytes of 2048 give 0.25 and a width of 50.
  const float ratio =
      copied >= total_ ? 1 : static_cast<float>(copied) / static_cast<float>(total_);
  const auto width = static_cast<i32>(static_cast<float>(full_bar_.width) * ratio);
  // Many updates give the same width, and those draw nothing.
  if (std::exchange(shown_width_, width) != width) draw_bar(width);
}

InstStatus DSD::dsd_change_disk(i32 copied, i32 next) {
  const auto call = kTrace.enter("DSD::dsd_change_disk");
  expected_disk_ = next;
  // The bar is filled whatever was counted, since the total may have been an estimate.
  shown_width_ = full_bar_.width;
  draw_bar(shown_width_);
  upper_text_.SetText(text::format(kit::ResString(IDS_DISK_COPIED).c_str(), copied));
  lower_text_.SetText(
      text::format(kit::ResString(IDS_INSERT_DISK).c_str(), next, glb_source_dir.c_str()));
  ok_.Enable();
  ok_.SetFocus();
  close_.Disable();
  return INST_OK;
}

bool DSD::dsd_check_disk() {
  const auto call = kTrace.enter("DSD::dsd_check_disk");
  if (read_label() != expected_disk_) {
    kTrace.error().note("Wrong disk inserted");
    // After a wrong diskette nothing is reset and the semaphore stays as it is, so the user can
    // change the diskette and press OK again.
    do_pop_up(MSG_WRONG_DISK, *this);
    return false;
  }
  kTrace.note("Correct disk inserted");
  start_disk(expected_disk_);
  close_.Enable();
  glb_progress_suspended = false;
  return true;
}

void DSD::ButtonClick(u32 id) {
  const auto call = kTrace.enter("DSD::ButtonClick");
  switch (id) {
    case IDC_OK:
      if (from_diskettes() && dsd_check_disk()) oss_clear_sem(glb_change_disk_sem);
      break;
    case IDC_CLOSE:
      glb_progress_suspended = true;
      end(IDC_CLOSE);
      show_wait_pointer();
      break;
    default: common_button(id);
  }
}

// The flag is up only while the base class asks its question. A request that came in meanwhile is
// posted to the main window afterwards, whatever the answer was.
void DSD::quit_pressed() {
  asking_to_stop_ = true;
  DLG::quit_pressed();
  asking_to_stop_ = false;
  if (const auto request = std::exchange(held_back_, std::nullopt)) {
    co_post_message(glb_main_hwnd, request->message, request->mp1, request->mp2);
  }
}

bool DSD::holds_back(const kit::Event& request) {
  if (!asking_to_stop_) return false;
  kTrace.note("Request held back");
  // There is room for one request; a later one takes its place.
  held_back_ = request;
  return true;
}

void DSD::stop() {
  glb_progress_suspended = true;
  // Both flags are set before the semaphore is cleared, so that a thread released by it already
  // finds that the user has quit.
  glb_user_quit = true;
  oss_clear_sem(glb_change_disk_sem);
  end(IDC_STOP);
}

void DSD::dsd_end_disk_sel_dlg() {
  const auto call = kTrace.enter("DSD::dsd_end_disk_sel_dlg");
  end(0);
}

void DSD::end(i32 result) {
  glb_curr_dsd = nullptr;
  EndDlg(result);
}
