#include "windows/question_dialog.h"

#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("inynq.obj");

}  // namespace

YNQ::YNQ(kit::Window& parent, u32 template_id, u32 help_panel)
    : DLG(parent, template_id, help_panel) {
  const auto call = kTrace.enter("YNQ::Constructor");
  if (template_id == IDD_ADD_TO_DESKTOP) no_.SetFocus();
}

void YNQ::ButtonClick(u32 id) {
  const auto call = kTrace.enter("YNQ::ButtonClick");
  if (id == IDC_YES || id == IDC_NO) return EndDlg(static_cast<i32>(id));
  common_button(id);
}
