#include "windows/request_handler.h"

#include <functional>

#include "base/text.h"
#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"
#include "requests.h"
#include "windows/copy_dialog.h"
#include "windows/device_dialogs.h"
#include "windows/events.h"
#include "windows/main_window.h"
#include "windows/message_box.h"
#include "windows/module_list_dialog.h"
#include "windows/outcome.h"
#include "windows/personal_dialog.h"
#include "windows/pointer.h"
#include "windows/question_dialog.h"
#include "windows/state.h"
#include "windows/target_dialog.h"

namespace {

using kit::Event;

constexpr Tracer kTrace("inevnt.obj");

constexpr u16 kDisketteToneHz = 1000;
constexpr u16 kDisketteToneMs = 100;

void release_script() { oss_clear_sem(glb_ui_sem); }

template <typename Dialog, typename... Arguments>
void show_dialog(Arguments... arguments) {
  {
    Dialog dialog(*glb_main_window, arguments...);
    show_arrow_pointer();
    dialog.Show();
    show_wait_pointer();
    glb_dlg_result = dialog.Result();
  }
  release_script();
}

template <u32 kTemplate>
void on_question(const Event& /*request*/) {
  show_dialog<YNQ>(kTemplate, kTemplate);
}

void on_target(const Event& request) {
  const char* proposal = reinterpret_cast<const char*>(request.mp2);
  // mp1 holds only the low 16 bits of the figure.
  const i32 space_needed_k = glb_space_needed_k;
  kTrace.text("Default target", proposal);
  kTrace.value("Disk space needed", space_needed_k);
  show_dialog<TGT>(IDD_TARGET, proposal, space_needed_k);
}

template <u32 kTemplate, u32 kPanel>
void on_module_list(const Event& request) {
  const auto type = static_cast<ModuleType>(request.mp1);
  kTrace.value("Module type", type);
  show_dialog<SYS>(kTemplate, reinterpret_cast<config_element*>(request.mp2), type, kPanel);
}

void on_device(const Event& request) {
  kTrace.hex("Device kind", request.mp1);
  if (request.mp1 == kScanner) return show_dialog<ScannerDialog>();
  show_dialog<DEV>(IDD_TABLET, reinterpret_cast<device_info*>(request.mp2));
}

void on_comport(const Event& request) {
  const char* proposal = request.mp2 != 0 ? reinterpret_cast<const char*>(request.mp2) : "";
  kTrace.text("Default port", proposal);
  show_dialog<COM>(IDD_COMPORT, proposal, highest_port(request.mp1 != 0));
}

void on_personal(const Event& /*request*/) {
  show_dialog<PNL>(kit::ResString(IDS_PERSONAL_CAPTION), kit::ResString(IDS_CONTINUE),
                   kit::ResString(IDS_STOP_INSTALL), glb_cdm_handle);
}

// Calls `answer` with the copy dialog, which is opened if it is not on screen. The script then goes
// on, and its further requests are served inside the dialog's loop.
void with_copy_dialog(const std::function<void(DSD&)>& answer) {
  if (DSD* open = glb_curr_dsd) return answer(*open);

  glb_main_window->SetFocus();
  const bool diskettes = glb_install_type == INSTALL_DISKETTE;
  auto dialog =
      diskettes ? std::make_unique<DSD>(*glb_main_window, IDD_COPY_DISKETTES, IDD_COPY_DISKETTES)
                : std::make_unique<DSD>(*glb_main_window, IDD_COPY_FILES, PANEL_COPY_FILES);
  glb_dsd_up = true;
  glb_progress_suspended = false;
  answer(*dialog);
  show_arrow_pointer();
  dialog->Show();
  glb_dlg_result = dialog->Result();
  kTrace.note("About to delete DSD");
  dialog.reset();
  kTrace.note("Deleted DSD");
}

void on_copy_dialog(const Event& /*request*/) {
  if (glb_user_quit) return release_script();
  with_copy_dialog([](DSD& /*dialog*/) { release_script(); });
}

void on_change_disk(const Event& request) {
  const auto copied = static_cast<i32>(request.mp1);
  const auto next = static_cast<i32>(request.mp2);
  kTrace.value("Current disk", copied);
  kTrace.value("Next disk   ", next);
  if (glb_install_type != INSTALL_DISKETTE || glb_user_quit) {
    glb_dlg_result = INST_OK;
    oss_clear_sem(glb_change_disk_sem);
    return release_script();
  }
  // The user may have closed the dialog while this request was on its way.
  with_copy_dialog([&](DSD& dialog) {
    glb_dlg_result = dialog.dsd_change_disk(copied, next);
    co_beep(kDisketteToneHz, kDisketteToneMs);
    release_script();
  });
}

// The script does not wait for this one.
void on_progress(const Event& request) {
  progress_taken();
  const auto bytes = static_cast<u32>(request.mp2);
  kTrace.value("Bytes copied", bytes);
  glb_bytes_copied += bytes;
  if (DSD* dialog = glb_curr_dsd) dialog->dsd_update_progress_bar();
}

void close_copy_dialog() {
  if (DSD* dialog = glb_curr_dsd) dialog->dsd_end_disk_sel_dlg();
  glb_progress_suspended = false;
  glb_dsd_up = false;
}

void on_end_copy(const Event& /*request*/) {
  close_copy_dialog();
  show_wait_pointer();
  release_script();
}

void on_message_box(const Event& request) {
  // The owner asked for may be gone, so mp2 is only compared.
  const DSD* dialog = glb_curr_dsd;
  const kit::Window* owner = glb_main_window;
  if (dialog != nullptr && request.mp2 == reinterpret_cast<MPARAM>(dialog)) owner = dialog;
  do_pop_up(static_cast<u32>(request.mp1), *owner);
  oss_clear_sem(glb_mbox_sem);
}

void on_user_quit(const Event& /*request*/) {
  close_copy_dialog();
  end_stopped_installation();
}

void on_finished(const Event& request) {
  // The script may have run out while the user was confirming Stop Install.
  if (glb_user_quit) return on_user_quit(request);
  close_copy_dialog();
  end_finished_installation();
}

void on_start_install(const Event& /*request*/) { glb_main_window->inc_install_pressed(); }

struct Handler {
  u32 id;
  const char* name;
  void (*serve)(const Event&);
};

constexpr Handler kHandlers[] = {
    {DO_TARGET_DLG, "DO_TARGET_DLG", on_target},
    {DO_DISK_SEL_DLG, "DO_DISK_SEL_DLG", on_copy_dialog},
    {DO_STARTUP_DLG, "DO_STARTUP_DLG", on_question<IDD_ADD_TO_DESKTOP>},
    {DO_AUTOSTART_DLG, "DO_AUTOSTART_DLG", on_question<IDD_AUTOSTART>},
    {DO_COMMS_DLG, "DO_COMMS_DLG", on_module_list<IDD_COMMS, PANEL_COMMS>},
    {DO_DEVICE_DLG, "DO_DEVICE_DLG", on_device},
    {DO_COMPORT_DLG, "DO_COMPORT_DLG", on_comport},
    {DO_PERSONAL_DLG, "DO_PERSONAL_DLG", on_personal},
    {CHANGE_DISK, "CHANGE_DISK", on_change_disk},
    {UPDATE_PROGRESS, "UPDATE_PROGRESS", on_progress},
    {END_COPY, "END_COPY", on_end_copy},
    {MESSAGE_BOX, "MESSAGE_BOX", on_message_box},
    {USER_QUIT, "USER_QUIT", on_user_quit},
    {FINISHED_SCRIPT, "FINISHED_SCRIPT", on_finished},
    {DO_OLD_ORV_DLG, "DO_OLD_ORV_DLG", on_question<IDD_OLD_VERSION>},
    {DO_VIDEO_DLG, "DO_VIDEO_DLG", on_module_list<IDD_VIDEO, PANEL_VIDEO>},
    {START_INSTALL, "START_INSTALL", on_start_install},
};

}  // namespace

bool handle_request(const Event& request) {
  const auto call = kTrace.enter();
  const Handler* handler = find_resource<Handler>(kHandlers, message_of(request));
  if (handler == nullptr) return false;

  DSD* dialog = glb_curr_dsd;
  if (dialog != nullptr && handler->id != UPDATE_PROGRESS && dialog->holds_back(request)) {
    return true;
  }

  kTrace.note(text::format("%s message received", handler->name).c_str());
  handler->serve(request);
  return true;
}
