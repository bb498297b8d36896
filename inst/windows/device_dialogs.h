// The dialogs that ask about a tablet, its port, and a scanner. Each may also end with IDC_STOP.
#pragma once

#include <optional>

#include "kvxtrace.h"
#include "requests.h"
#include "windows/dialog.h"

constexpr i32 highest_port(bool micro_channel) { return micro_channel ? 3 : 2; }

// A dialog with a field for the number of a communications port.
class PortDialog : public DLG {
 protected:
  PortDialog(kit::Window& parent, u32 template_id, const char* default_port, i32 highest);

  // Tells the user when the field holds no number from 1 to the highest.
  std::optional<i32> checked_port(const Tracer& trace);

  kit::SingleLineEdit port_{*this, IDC_PORT};

 private:
  i32 highest_;
};

// Ends with IDC_OK and the record filled, or with kNoTablet.
class DEV : public PortDialog {
 public:
  DEV(kit::Window& parent, u32 template_id, device_info* record);

  void ButtonClick(u32 id) override;
  // The list lets a line be deselected, but at most one stays selected.
  void ListBoxSel(u32 id) override;

 private:
  void continue_pressed();
  std::optional<i32> get_comport_number();

  kit::MultiSelListBox tablets_{*this, IDC_DEVICES};
  device_info& record_;
  i32 selected_ = kit::ListBox::kNone;
};

// Ends with the port number.
class COM : public PortDialog {
 public:
  COM(kit::Window& parent, u32 template_id, const char* default_port, i32 highest);

  void ButtonClick(u32 id) override;
};

// Ends with kScannerChosen or kNoScanner.
class ScannerDialog : public DLG {
 public:
  explicit ScannerDialog(kit::Window& parent);

  void ButtonClick(u32 id) override;

 private:
  kit::FixedText prompt_{*this, IDC_PROMPT};
  kit::ListBox scanners_{*this, IDC_DEVICES};
  kit::PushButton no_{*this, IDC_NO};
};
