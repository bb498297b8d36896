// KVXVSMS, a sample video module.

#include <cstring>

#include "base/text.h"
#include "kvxmodule.h"
#include "setting_dialog.h"

namespace {

constexpr char kDescription[] = "Sample camera";
constexpr u32 kHelpPanel = 7100;

// Its bytes are the stored form, copied whole to and from the caller's buffer, so a change to a
// field's size or order would misread stored configurations. It takes 4 + 32 = 36 bytes.
struct Configuration {
  u32 enabled = 0;
  char source[32] = "CAMERA1";
};

}  // namespace

u32 vsm_query_name(char* buffer, u32* length) { return deliver(kDescription, buffer, length); }

u32 vsm_config_dialog(HWND owner, u32 action, void* configuration, u32* length) {
  Configuration old;
  *length = sizeof old;
  if (action == VSM_QUERY_SIZE) return VSM_OK;
  // For other actions the defaults fill the dialog, and the caller's buffer is not read.
  if (action == VSM_SHOW_STORED) std::memcpy(&old, configuration, sizeof old);

  Setting setting{.caption = kDescription,
                  .label = "Video source",
                  .value = std::string(text::in_field(old.source)),
                  .max_length = sizeof old.source - 1,
                  .help_panel = kHelpPanel,
                  .may_delete = false};
  const Choice choice = edit_setting(owner, setting);
  if (choice == kCancel) return VSM_CANCEL;

  // Cancel has returned by now, so anything but Enable stores 0.
  Configuration chosen{choice == kEnable, ""};
  text::copy(chosen.source, setting.value);
  std::memcpy(configuration, &chosen, sizeof chosen);
  return VSM_OK;
}
