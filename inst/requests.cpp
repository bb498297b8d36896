#include "requests.h"

#include <utility>

#include "globals.h"
#include "kvxtrace.h"
#include "kvxutil.h"

namespace {

constexpr Tracer kTrace("inmisc.obj");

std::atomic<bool> script_running = false;
std::atomic<bool> window_gone = false;

// Progress goes out without a wait. While one report is on its way, the bytes of further files are
// added up for the next, so the window thread's queue never fills with them.
std::atomic<bool> progress_on_its_way = false;
u32 unreported_bytes = 0;  // the script thread's alone

void post_progress() {
  if (unreported_bytes == 0) return;
  progress_on_its_way = true;  // before the post, which the window thread may take at once
  const MPARAM bytes = std::exchange(unreported_bytes, 0);
  if (window_gone || !co_post_message(glb_main_hwnd, UPDATE_PROGRESS, 0, bytes)) {
    glb_user_quit = true;
  }
}

// The window thread sets window_gone before it clears the semaphores for the last time, so a wait
// that starts after this test is always ended.
bool await(u32 semaphore) {
  if (window_gone) return false;
  oss_wait_sem(semaphore, OSS_WAIT_FOREVER);
  oss_set_sem(semaphore);
  return !window_gone;
}

// False when no answer has come, and none will. The progress so far is shown first.
bool ask(Request request, u32 mp1 = 0, MPARAM mp2 = 0) {
  post_progress();
  if (!window_gone && co_post_message(glb_main_hwnd, request, mp1, mp2) &&
      await(request == MESSAGE_BOX ? glb_mbox_sem : glb_ui_sem)) {
    return true;
  }
  glb_user_quit = true;
  return false;
}

}  // namespace

i32 request_dialog(Request dialog, u32 mp1, const void* mp2) {
  if (ask(dialog, mp1, reinterpret_cast<MPARAM>(mp2))) return glb_dlg_result;
  return dialog == DO_PERSONAL_DLG ? kPersonalStopped : static_cast<i32>(IDC_STOP);
}

QmbResult request_message(MessageId message, const std::string& first, const std::string& second,
                          BoxOwner owner) {
  glb_msg_arg1 = first;
  glb_msg_arg2 = second;
  const DSD* dialog = owner == BoxOwner::kCopyDialog ? glb_curr_dsd.load() : nullptr;
  if (!ask(MESSAGE_BOX, message, reinterpret_cast<MPARAM>(dialog))) return QMB_ABORT;
  return glb_mbox_result;
}

void request_copy_dialog() { ask(DO_DISK_SEL_DLG); }

void request_disk_change(i32 copied, i32 next) {
  if (ask(CHANGE_DISK, copied, next)) await(glb_change_disk_sem);
}

void request_progress(u32 bytes) {
  unreported_bytes += bytes;
  if (!progress_on_its_way) post_progress();
}

void request_progress_flush() { post_progress(); }

void request_end_copy() {
  if (!glb_dsd_up) return;
  ask(END_COPY);
  glb_dsd_up = false;
}

void request_last(Request outcome) {
  post_progress();
  for (const u32 semaphore : {glb_ui_sem, glb_mbox_sem, glb_change_disk_sem}) {
    if (oss_wait_sem(semaphore, 0) == OSS_RC_TIMEOUT) oss_clear_sem(semaphore);
    oss_destroy_sem(semaphore);
  }
  if (!window_gone) co_post_message(glb_main_hwnd, outcome, 0, 0);
  script_running = false;
  script_running.notify_one();
}

void progress_taken() { progress_on_its_way = false; }

bool start_script_thread(void (*body)(void*)) {
  TID thread = 0;
  script_running = true;
  if (oss_begin_thread(body, 0, nullptr, &thread) == OSS_RC_OK) return true;
  script_running = false;
  return false;
}

void stop_script_thread() {
  if (!script_running) return;
  glb_user_quit = true;
  window_gone = true;
  for (const u32 semaphore : {glb_ui_sem, glb_mbox_sem, glb_change_disk_sem}) {
    oss_clear_sem(semaphore);
  }
  kTrace.note("Waiting for the script thread");
  script_running.wait(true);
}
