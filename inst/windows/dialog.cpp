#include "windows/dialog.h"

#include "kvxtrace.h"
#include "windows/events.h"
#include "windows/message_box.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("utdlg.obj");

// From this id on, each run of 32 command ids shares the panel that has the first of them.
constexpr u16 kFirstCommandWithPanel = 0x1D00;
constexpr u16 kCommandsPerPanel = 32;

}  // namespace

DLG::DLG(kit::Window& parent, u32 template_id, u32 help_panel)
    : DialogWindow(parent, template_id), help_panel_(help_panel != 0 ? help_panel : template_id) {
  const auto call = kTrace.enter("DLG::Constructor");
}

MRESULT DLG::Dispatch(const kit::Event& event) {
  const u16 command = command_of(event);
  if (message_of(event) != WM_HELP || command < kFirstCommandWithPanel) {
    return DialogWindow::Dispatch(event);
  }
  glb_help->Show(command - command % kCommandsPerPanel);
  return 1;
}

bool DLG::QueryClose() {
  const auto call = kTrace.enter("DLG::QueryClose");
  quit_pressed();
  return false;
}

void DLG::help_pressed() const {
  const auto call = kTrace.enter("DLG::help_pressed");
  if (help_panel_ != PANEL_NONE) glb_help->Show(help_panel_);
}

void DLG::quit_pressed() {
  const auto call = kTrace.enter("DLG::quit_pressed");
  if (do_pop_up(MSG_CONFIRM_STOP, *this) == QMB_YES) stop();
}

bool DLG::common_button(u32 id) {
  if (id == IDC_STOP) quit_pressed();
  if (id == IDC_HELP) help_pressed();
  return id == IDC_STOP || id == IDC_HELP;
}
