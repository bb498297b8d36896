#include "windows/main_window.h"

#include "globals.h"
#include "kit/app.h"
#include "kvxmodule.h"
#include "kvxtrace.h"
#include "requests.h"
#include "script/interpreter.h"
#include "windows/events.h"
#include "windows/pointer.h"
#include "windows/request_handler.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("inevnt.obj");

constexpr u32 kFirstRequest = WM_USER + 700;
constexpr u32 kLastRequest = WM_USER + 799;

// It starts set, so that a wait on it blocks.
bool create_semaphore(u32& semaphore, const char* failure) {
  const OSS_RC rc = oss_create_sem(&semaphore, FALSE);
  if (rc != OSS_RC_OK) kTrace.error().hex(failure, rc);
  return rc == OSS_RC_OK;
}

}  // namespace

MRESULT INC::Dispatch(const kit::Event& event) {
  const auto call = kTrace.enter("INC::HelpMsg");
  const u32 message = message_of(event);

  if (message >= HM_MSG_FIRST && message <= HM_MSG_LAST && box_help_panel_ != 0) {
    kTrace.hex("Help message", message);
    kTrace.value("Panel identifier", box_help_panel_);
    return glb_help->Show(box_help_panel_);
  }
  if (message >= kFirstRequest && message <= kLastRequest) {
    if (handle_request(event)) {
      kTrace.note("WM_USER message handled");
      return 0;
    }
    kTrace.error().note("WM_USER message not handled");
  }
  if (message == LSM_VSM_HELP) {
    const auto panel = static_cast<u32>(event.mp2);
    kTrace.note("IC::Dispatch_HelpMsg - LSM/VSM");
    kTrace.value("Panel identifier", panel);
    glb_help->Show(panel);
    return 1;
  }
  return TopAppWindow::Dispatch(event);
}

void INC::ReSize(kit::Dimension canvas) {
  const auto call = kTrace.enter("INC::ReSize");
  if (IsMinimized() || !minimum_canvas_) return;

  const kit::Dimension window = GetSize();
  kTrace.value("Old Width ", window.width);
  kTrace.value("Old Height", window.height);
  kTrace.value("New Canvas Width ", canvas.width);
  kTrace.value("New Canvas Height", canvas.height);

  kit::Dimension wanted = window;
  if (canvas.height < minimum_canvas_->height) {
    kTrace.note("Less than min canvas height");
    wanted.height += minimum_canvas_->height - canvas.height;
  }
  if (canvas.width < minimum_canvas_->width) {
    kTrace.note("Less than min canvas width");
    wanted.width += minimum_canvas_->width - canvas.width;
  }
  if (wanted == window) return;

  // The top edge stays.
  const kit::Point corner = GetPosition();
  const i32 y = corner.y + window.height - wanted.height;
  kTrace.value("New Width ", wanted.width);
  kTrace.value("New Height", wanted.height);
  kTrace.value("Current Y position", corner.y);
  kTrace.value("New Y position    ", y);
  ChangePosition({corner.x, y});
  ChangeSize(wanted);
}

void INC::MenuCommand(u32 command) {
  const auto call = kTrace.enter("INC::MenuCommand");
  kTrace.short_value("Menu item SWITCH on id", command);
  if (install_started_) return;

  switch (command) {
    case IDM_NEXT_BUTTON: return move_focus(1);
    case IDM_PREVIOUS_BUTTON: return move_focus(kButtonCount - 1);
    case IDM_PRESS_BUTTON: return press(default_button_);
    case IDM_CANCEL: return inc_cancel_pressed();
    case IDC_INSTALL: return inc_install_pressed();
  }
}

void INC::ButtonClick(u32 id) {
  const auto call = kTrace.enter("INC::ButtonClick");
  switch (id) {
    case IDC_INSTALL: return inc_install_pressed();
    case IDC_CANCEL: return inc_cancel_pressed();
    case IDC_HELP: emphasise(kHelp); return inc_help_pressed();
  }
}

void INC::press(Button button) {
  switch (button) {
    case kInstall: return inc_install_pressed();
    case kCancel: return inc_cancel_pressed();
    default: return inc_help_pressed();
  }
}

void INC::emphasise(Button button) {
  buttons_[default_button_]->SetDefault(false);
  default_button_ = button;
  buttons_[default_button_]->SetDefault(true);
}

void INC::move_focus(int steps) {
  emphasise(static_cast<Button>((default_button_ + steps) % kButtonCount));
  buttons_[default_button_]->SetFocus();
}

void INC::inc_install_pressed() {
  const auto call = kTrace.enter("INC::inc_install_pressed");
  kTrace.note("User pressed the INSTALL button");
  // START_INSTALL may arrive at any time, and there is only one script thread.
  if (install_started_) return;

  show_wait_pointer();
  install_started_ = true;
  for (auto& button : buttons_) button->Disable();

  if (const std::optional<u32> failure = start_installation()) {
    inc_message_box(*failure, *this);
    kit::App::Quit();
  }
}

// Gives the message that says what has failed, if anything has.
std::optional<u32> INC::start_installation() {
  if (const CDM_RC rc = cdm_initialise(&glb_cdm_handle); rc != CDM_OK) {
    kTrace.error().value("CDM initialise failed", rc);
    return MSG_CDM_FAILED;
  }
  glb_cdm_initialised = true;
  kTrace.note("CDM initialised OK");

  if (!create_semaphore(glb_ui_sem, "Failed to create glb_ui_sem, rc") ||
      !create_semaphore(glb_mbox_sem, "Failed to create glb_mbox_sem, rc") ||
      !create_semaphore(glb_change_disk_sem, "Failed to create glb_change_disk_sem, rc")) {
    return MSG_SEMAPHORE_FAILED;
  }
  if (!start_script_thread(process_script)) {
    kTrace.error().note("Failed to start work thread");
    return MSG_THREAD_FAILED;
  }
  return std::nullopt;
}

void INC::inc_cancel_pressed() {
  const auto call = kTrace.enter("INC::inc_cancel_pressed");
  kTrace.note("User pressed the CANCEL button");
  kit::App::Quit();
}

void INC::inc_help_pressed() {
  const auto call = kTrace.enter("INC::inc_help_pressed");
  kTrace.note("User pressed the HELP button");
  glb_help->Show(PANEL_MAIN);
}
