#include "windows/personal_dialog.h"

#include "base/text.h"
#include "config/personal.h"
#include "kvxtrace.h"
#include "windows/message_box.h"

namespace {

constexpr Tracer kTrace("utcfig.obj");

void fill(kit::Edit& field, const std::string& content, u32 limit) {
  field.SetTextLimit(limit);
  field.SetText(content);
}

}  // namespace

PNL::PNL(kit::Window& parent, const std::string& caption, const std::string& continue_text,
         const std::string& stop_text, CDM_HANDLE handle)
    : DLG(parent, IDD_PERSONAL, PANEL_PERSONAL), handle_(handle) {
  const auto call = kTrace.enter("PNL::Constructor");
  SetCaption(caption);
  const std::string button = continue_text.substr(continue_text.starts_with('~') ? 1 : 0);
  prompt_.SetText(text::format(kit::ResString(IDS_PERSONAL_PROMPT).c_str(), button.c_str()));
  continue_.SetText(continue_text);
  stop_.SetText(stop_text);

  const Person person = read_person(handle_);
  fill(name_, person.name, Person::kMaxName);
  fill(telephone_, person.telephone, Person::kMaxTelephone);
  fill(details_, person.details, Person::kMaxText);
  fill(reject_, person.reject_message, Person::kMaxText);
  fill(bar_, person.bar_message, Person::kMaxText);
}

void PNL::ButtonClick(u32 id) {
  const auto call = kTrace.enter("PNL::ButtonClick");
  switch (id) {
    case IDC_OK:
      if (const i32 result = save_values(); result != kPersonalNoName) EndDlg(result);
      break;
    case IDC_CANCEL: return quit_pressed();
    case IDC_HELP: return help_pressed();
  }
}

i32 PNL::save_values() {
  const auto call = kTrace.enter("PNL::save_values");
  const Person person{name_.GetText(), telephone_.GetText(), details_.GetText(), reject_.GetText(),
                      bar_.GetText()};
  if (!is_usable_name(person.name)) {
    do_pop_up(MSG_NAME_MISSING, *this);
    name_.SetFocus();
    return kPersonalNoName;
  }
  return write_person(handle_, person) ? kPersonalStored : kPersonalNotStored;
}
