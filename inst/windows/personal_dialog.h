#pragma once

#include "kvxcdm.h"
#include "requests.h"
#include "windows/dialog.h"

// Asks for the user's name and details, and stores them. It ends with kPersonalStored,
// kPersonalNotStored or kPersonalStopped.
class PNL : public DLG {
 public:
  PNL(kit::Window& parent, const std::string& caption, const std::string& continue_text,
      const std::string& stop_text, CDM_HANDLE handle);

  void ButtonClick(u32 id) override;

 private:
  void stop() override { EndDlg(kPersonalStopped); }
  i32 save_values();

  kit::FixedText prompt_{*this, IDC_PROMPT};
  kit::SingleLineEdit name_{*this, IDC_NAME};
  kit::SingleLineEdit telephone_{*this, IDC_TELEPHONE};
  kit::MultiLineEdit details_{*this, IDC_DETAILS};
  kit::MultiLineEdit reject_{*this, IDC_REJECT};
  kit::MultiLineEdit bar_{*this, IDC_BAR_MESSAGE};
  kit::PushButton continue_{*this, IDC_OK};
  kit::PushButton stop_{*this, IDC_CANCEL};
  CDM_HANDLE handle_;
};
