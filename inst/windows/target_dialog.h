#pragma once

#include "status.h"
#include "windows/dialog.h"

// Asks where to install. It ends with IDC_OK once glb_target_dir is set and its directories exist,
// or with IDC_STOP.
class TGT : public DLG {
 public:
  TGT(kit::Window& parent, u32 template_id, const std::string& proposal, i32 space_needed_k);

  void ButtonClick(u32 id) override;

 private:
  InstStatus get_values();
  bool name_is_usable();
  bool drive_is_usable();
  InstStatus create_dest_directory();
  // Selects the text and says what is wrong with it.
  void refuse_name(MessageId reason);

  kit::SingleLineEdit target_{*this, IDC_TARGET};
  kit::FixedText space_text_{*this, IDC_SPACE_NEEDED};
  i32 space_needed_k_;
};
