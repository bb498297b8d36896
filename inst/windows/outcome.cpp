#include "windows/outcome.h"

#include "globals.h"
#include "kit/app.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "windows/main_window.h"
#include "windows/message_box.h"
#include "windows/pointer.h"
#include "windows/question_dialog.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("inevnt.obj");

void tell(MessageId message) { glb_main_window->inc_message_box(message, *glb_main_window); }

i32 ask_about_config_sys() {
  YNQ question(*glb_main_window, IDD_CONFIG_SYS, IDD_CONFIG_SYS);
  show_arrow_pointer();
  question.Show();
  return question.Result();
}

bool copy_on_boot_drive(const char* source, const char* target, const char* trace,
                        MessageId failure) {
  const std::string root = glb_boot_drive + ":\\";
  const auto rc = co_copy_file((root + target).c_str(), (root + source).c_str());
  if (rc == 0) return true;
  kTrace.error().value(trace, rc);
  tell(failure);
  return false;
}

bool replace_config_sys() {
  return copy_on_boot_drive("CONFIG.SYS", "CONFIG.QBK", "Failed to backup CONFIG.SYS, rc",
                            MSG_CONFIG_SYS_NOT_BACKED_UP) &&
         copy_on_boot_drive("CONFIG.ORV", "CONFIG.SYS", "Failed to rename CONFIG.ORV, rc",
                            MSG_CONFIG_SYS_NOT_REPLACED);
}

}  // namespace

void end_stopped_installation() {
  show_arrow_pointer();
  if (glb_files_copied) tell(MSG_PARTLY_INSTALLED);
  kit::App::Quit();
}

void end_finished_installation() {
  MessageId success = MSG_INSTALLED;
  if (glb_config_sys_changes) {
    const i32 answer = ask_about_config_sys();
    if (answer == IDC_STOP) return end_stopped_installation();
    const bool replaced = answer == IDC_YES && replace_config_sys();
    success = replaced ? MSG_INSTALLED_REBOOT : MSG_INSTALLED_REPLACE_CONFIG;
  }
  tell(glb_install_errors ? MSG_INSTALLED_WITH_ERRORS : success);
  if (!glb_install_errors) glb_install_status = kInstalled;
  kit::App::Quit();
}
