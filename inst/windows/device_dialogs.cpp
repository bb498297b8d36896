/*
 * Asks for the tablet, its port and the scanner. The two dialogs with a port share checked_port,
 * which returns a number only when it is valid and otherwise leaves the dialog open with the
 * message shown. DEV puts its choice into the caller's device_info, COM ends with the port number
 * itself, and ScannerDialog ends with one of two constants.
 */
#include "windows/device_dialogs.h"

#include "base/text.h"
#include "config/machine.h"
#include "globals.h"
#include "windows/message_box.h"

namespace {

constexpr Tracer kTrace("indev.obj");
constexpr Tracer kPortTrace("incom.obj");

constexpr std::size_t kMaxDeviceName = 32;

// Notes the bus type in the record, and gives the highest port that goes with it.
i32 examine_machine(device_info& record) {
  const bool micro_channel = query_bus_type() == kMicroChannelBus;
  kTrace.note(micro_channel ? "This is an MCA machine" : "This is not an MCA machine");
  record.mca = micro_channel;
  return highest_port(micro_channel);
}

}  // namespace

PortDialog::PortDialog(kit::Window& parent, u32 template_id, const char* default_port, i32 highest)
    : DLG(parent, template_id), highest_(highest) {
  port_.SetText(default_port);
  // One character is enough because ports are single digits; checked_port looks at the first
  // character only.
  port_.SetTextLimit(1);
}

std::optional<i32> PortDialog::checked_port(const Tracer& trace) {
  const std::string typed = port_.GetText();
  if (typed.empty()) {
    do_pop_up(MSG_PORT_EMPTY, *this);
    port_.SetFocus();
    return std::nullopt;
  }
  // '3' gives 3. Other characters fall outside the range: a space gives -16 and 'A' gives 17.
  const i32 port = typed[0] - '0';
  if (port < 1 || port > highest_) {
    trace.error().text("Bad comport value", typed);
    port_.SetFocus();
    port_.Select(1);
    // The highest port is put here before the box opens, since do_pop_up is not passed it.
    glb_msg_arg1 = std::to_string(highest_);
    do_pop_up(MSG_PORT_INVALID, *this);
    return std::nullopt;
  }
  trace.value("Comport number", port);
  return port;
}

DEV::DEV(kit::Window& parent, u32 template_id, device_info* record)
    : PortDialog(parent, template_id, record->default_port, examine_machine(*record)),
      record_(*record) {
  const auto call = kTrace.enter("DEV::Constructor");
  for (const u32 name : {IDS_TABLET_7710, IDS_TABLET_7720, IDS_TABLET_TAVEX}) {
    tablets_.AddString(kit::ResString(name, kMaxDeviceName));
  }
  port_.Disable();
}

void DEV::ButtonClick(u32 id) {
  const auto call = kTrace.enter("DEV::ButtonClick");
  if (id == IDC_OK) return continue_pressed();
  common_button(id);
}

void DEV::continue_pressed() {
  // Going on without a tablet is a valid answer. The port is then not checked, and index and port
  // in the record stay as they were.
  if (selected_ == kit::ListBox::kNone) return EndDlg(kNoTablet);
  if (const std::optional<i32> port = get_comport_number()) {
    record_.index = selected_;
    record_.port = *port;
    EndDlg(IDC_OK);
  }
}

std::optional<i32> DEV::get_comport_number() {
  const auto call = kTrace.enter("DEV::get_comport_number");
  return checked_port(kTrace);
}

void DEV::ListBoxSel(u32 /*id*/) {
  const auto call = kTrace.enter("DEV::ListBoxSel");
  const std::vector<i32> lines = tablets_.GetSelection();
  if (lines.size() > 1) {
    // The list can hold two selected lines for a moment, and the one that differs from selected_
    // is the new one. With 0 selected and 2 clicked, {0, 2} gives 2; with 2 selected and 0
    // clicked, the same pair gives 0. The old line is then cleared, so one remains.
    selected_ = lines[0] != selected_ ? lines[0] : lines[1];
    tablets_.ClearSelection();
    tablets_.Select(selected_);
  } else {
    selected_ = lines.empty() ? kit::ListBox::kNone : lines[0];
  }
  // A port makes sense only with a tablet, so taking the selection back disables the field again.
  port_.Enable(!lines.empty());
}

COM::COM(kit::Window& parent, u32 template_id, const char* default_port, i32 highest)
    : PortDialog(parent, template_id, default_port, highest) {
  const auto call = kPortTrace.enter("COM::Constructor");
}

void COM::ButtonClick(u32 id) {
  const auto call = kPortTrace.enter("COM::ButtonClick");
  if (id == IDC_OK) {
    // The result of the dialog is the port, at least 1, and not IDC_OK.
    if (const std::optional<i32> port = checked_port(kPortTrace)) EndDlg(*port);
  } else if (!common_button(id)) {
    kPortTrace.error().value("Unknown button pressed", id);
  }
}

ScannerDialog::ScannerDialog(kit::Window& parent) : DLG(parent, IDD_SCANNER) {
  const auto call = kTrace.enter("ScannerDialog::Constructor");
  prompt_.SetText(text::format(kit::ResString(IDS_CHOOSE_DEVICE).c_str(),
                               kit::ResString(IDS_SCANNERS).c_str()));
  // AddString gives the position of the new entry, which is selected at once, so the list never
  // opens without a choice.
  scanners_.ChangeCurrentIndex(
      scanners_.AddString(kit::ResString(IDS_SCANNER_PICTAVON, kMaxDeviceName)));
  no_.SetFocus();
}

void ScannerDialog::ButtonClick(u32 id) {
  const auto call = kTrace.enter("ScannerDialog::ButtonClick");
  switch (id) {
    case IDC_YES: return EndDlg(kScannerChosen);
    case IDC_NO: return EndDlg(kNoScanner);
    default: common_button(id);
  }
}
