#include "windows/module_list_dialog.h"

#include "config/module_list.h"
#include "globals.h"
#include "kvxtrace.h"
#include "windows/events.h"
#include "windows/message_box.h"

namespace {

constexpr Tracer kTrace("insys.obj");

constexpr std::size_t kMaxListedLine = 254;
constexpr std::size_t kMaxConfiguredLine = 511;

}  // namespace

SLBX::SLBX(SYS& dialog, u32 id) : QLB(dialog, id), dialog_(dialog) {
  const auto call = kTrace.enter("SLBX::Constructor");
}

void SLBX::KeyDown(const kit::Event& event) {
  const auto call = kTrace.enter("SLBX::KeyDown");
  const u16 key = virtual_key_of(event);
  if (key == kit::VK_ENTER || key == kit::VK_NEWLINE) return dialog_.press_default_button();
  Default(event);
}

SYS::SYS(kit::Window& parent, u32 template_id, config_element* first, ModuleType type,
         u32 help_panel)
    : DLG(parent, template_id, help_panel), type_(type) {
  const auto call = kTrace.enter("SYS::Constructor");
  list_.SetStdStyle(kit::ListBox::kSortAscending);
  for (config_element* element = first; element != nullptr; element = element->next.get()) {
    add_line(*element, cfg_list_line(*element, element->enabled, glb_enabled_text, kMaxListedLine));
  }
  list_.ChangeCurrentIndex(0);
  list_.SetFocus();
}

void SYS::add_line(config_element& element, const std::string& line) {
  elements_.insert(elements_.begin() + list_.AddString(line), &element);
}

void SYS::ButtonClick(u32 id) {
  const auto call = kTrace.enter("SYS::ButtonClick");
  switch (id) {
    case IDC_OK: return continue_pressed();
    case IDC_CONFIGURE: return configure_item();
    default: common_button(id);
  }
}

void SYS::press_default_button() {
  if (configure_.IsDefault()) return configure_item();
  if (continue_.IsDefault()) return continue_pressed();
  if (stop_.IsDefault()) return quit_pressed();
  help_pressed();
}

void SYS::continue_pressed() {
  const auto call = kTrace.enter("SYS::continue_pressed");
  if (type_ != kLinkModule || cfg_has_listener(glb_cdm_handle) ||
      do_pop_up(MSG_NO_NETWORK_CONFIGURED, *this) == QMB_OK) {
    EndDlg(IDC_OK);
  }
}

void SYS::configure_item() {
  const auto call = kTrace.enter("SYS::configure_item");
  const i32 index = list_.GetCurrentIndex();
  if (index == kit::ListBox::kNone) return;
  config_element& element = *elements_[index];
  kTrace.text("About to configure", element.description);

  switch (const CfgResult result = run_module_dialog(element)) {
    case CFG_OK:
    case CFG_ENABLED:
      kTrace.note("Configure returned OK - enabled");
      show_as_configured(index, true);
      break;
    case CFG_DISABLED:
      kTrace.note("Configure returned ok - Disabled");
      show_as_configured(index, false);
      break;
    case CFG_UNCHANGED: kTrace.note("Configure returned CANCEL"); break;
    case CFG_DELETED:
      kTrace.note("Configure returned DELETE");
      element.configured = false;
      break;
    case CFG_DIALOG_FAILED:
    case CFG_NO_MEMORY:
      kTrace.error().note("Configure failed before putting up dialog");
      do_pop_up(type_ == kLinkModule ? MSG_LSM_DIALOG_FAILED : MSG_VSM_DIALOG_FAILED, *this);
      break;
    case CFG_WRITE_FAILED:
      kTrace.error().note("Configure failed before saving values");
      do_pop_up(type_ == kLinkModule ? MSG_LSM_NOT_SAVED : MSG_VSM_NOT_SAVED, *this);
      break;
    default: kTrace.error().value("Configure returned unknown value", result);
  }
}

CfgResult SYS::run_module_dialog(config_element& element) {
  if (type_ == kLinkModule) {
    return cfg_configure_lsm(Handle(), element.network, element.description,
                             std::get<LsmConfigDialog>(element.config_entry), glb_cdm_handle);
  }
  return cfg_configure_vsm(Handle(), element.dll_name,
                           std::get<VsmConfigDialog>(element.config_entry), glb_cdm_handle);
}

void SYS::show_as_configured(i32 index, bool enabled) {
  config_element& element = *elements_[index];
  element.configured = enabled;
  list_.DelString(index);
  elements_.erase(elements_.begin() + index);
  add_line(element, cfg_list_line(element, enabled, glb_enabled_text, kMaxConfiguredLine));
  list_.ChangeCurrentIndex(index);
}
