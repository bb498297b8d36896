#include "kvxutil/mirroring.h"

#include <array>
#include <atomic>

#include "cp/memory.h"
#include "cp/programs.h"
#include "kvxtrace.h"
#include "marker.h"
#include "messages.h"
#include "pm/hooks.h"

namespace {

constexpr Tracer kTrace("chfrme.obj");

constexpr const char* kModuleName = "KVXUTIL";
constexpr const char* kInputHook = "FrmInputHook";
constexpr const char* kDestroyHook = "FrmDestroyHook";

// Posted to a frame, so that its own thread enters it in the table. mp2 is the notify window.
constexpr u32 kRegistration = 0x0FFF;
constexpr u16 kRegisterFrame = 1;

// Filled by the frame's thread and cleared by the watcher, without a lock.
struct FRM_SLOT {
  std::atomic<u16> marker;  // 0 when the frame has none
  std::atomic<HWND> frame;  // 0 in a free slot
  std::atomic<HWND> notify;
  std::atomic<HMQ> queue;  // a frame that has ended no longer tells where its hooks are
  std::atomic<bool> filled;
};

struct Mirrors {
  std::array<FRM_SLOT, 20> slots;
  std::atomic<u32> marker_mode;
};

// Null when the system cannot be used, in which case there are no windows either.
Mirrors* mirrors() {
  static auto* const shared = cp::shared_data<Mirrors>("KVXUTIL");
  return shared;
}

// A module handle holds in one process only, so each asks for its own.
HMODULE this_module() {
  HMODULE module = 0;
  DosQueryModuleHandle(kModuleName, &module);
  return module;
}

FRM_SLOT* frm_slot_find(HWND frame) {
  if (!mirrors()) return nullptr;
  for (FRM_SLOT& slot : mirrors()->slots) {
    if (slot.frame == frame) return &slot;
  }
  return nullptr;
}

// The frame's slot, or else a free one.
FRM_SLOT* frm_slot_claim(HWND frame) {
  if (FRM_SLOT* own = frm_slot_find(frame)) return own;
  while (FRM_SLOT* slot = frm_slot_find(0)) {
    HWND nobody = 0;
    if (slot->frame.compare_exchange_strong(nobody, frame)) return slot;
  }
  return nullptr;
}

void frm_post_message(const QMSG& message, u32 line = __builtin_LINE()) {
  util::post_with_retries(kTrace, message, line);
}

// These two give true when the message is none of the frame's business.

bool take_system_command(HWND frame, u16 command) {
  const FRM_SLOT* slot = frm_slot_find(frame);
  if (!slot) {
    kTrace.error().note("No hwnd");
    return false;
  }
  const bool is_marker = command != 0 && command == slot->marker;
  if (is_marker) frm_post_message({slot->notify, FRM_MARKER_CHOSEN, frame, 1});
  if (command == SC_CLOSE) frm_post_message({slot->notify, FRM_FRAME_ENDING});
  return is_marker;
}

bool take_registration(HWND frame, HWND notify) {
  FRM_SLOT* slot = frm_slot_claim(frame);
  if (!slot) {
    kTrace.error().note("No free hwnd");
    return false;
  }
  if (slot->marker == 0) {
    slot->filled = false;
    slot->queue = WinQueryWindowULong(frame, QWL_HMQ);
    slot->notify = notify;
    if (mirrors()->marker_mode != FRM_NO_MARKER) slot->marker = util::frm_add_marker(frame);
    slot->filled = true;
  }
  return true;
}

}  // namespace

APIRET FrmRegister(u32 marker_mode) {
  if (!mirrors()) return ERROR_NOT_ENOUGH_MEMORY;
  mirrors()->marker_mode = marker_mode;
  HMODULE module = 0;
  return DosQueryModuleHandle(kModuleName, &module);
}

BOOL FrmStartMirror(HWND frame, HWND notify) {
  const HMQ queue = WinQueryWindowULong(frame, QWL_HMQ);
  const HMODULE module = this_module();
  if (!WinSetHook(queue, HK_INPUT, module, kInputHook)) {
    kTrace.error().hex("Input hook", WinGetLastError());
    return FALSE;
  }
  if (!WinSetHook(queue, HK_DESTROYWINDOW, module, kDestroyHook)) {
    kTrace.error().hex("Destroy hook", WinGetLastError());
    WinReleaseHook(queue, HK_INPUT, module, kInputHook);
    return FALSE;
  }
  frm_post_message({frame, kRegistration, kRegisterFrame, notify});
  return TRUE;
}

BOOL FrmStopMirror(HWND frame) {
  FRM_SLOT* slot = frm_slot_find(frame);
  if (!slot) {
    kTrace.error().note("No hwnd");
    return FALSE;
  }
  if (!slot->filled) WinSendMsg(frame, WM_NULL, 0, 0);  // waits until the frame's thread is done
  if (slot->marker != 0) util::frm_remove_marker(frame, slot->marker);

  const HMODULE module = this_module();
  WinReleaseHook(slot->queue, HK_INPUT, module, kInputHook);
  WinReleaseHook(slot->queue, HK_DESTROYWINDOW, module, kDestroyHook);

  slot->filled = false;
  slot->marker = 0;
  slot->notify = 0;
  slot->queue = 0;
  slot->frame = 0;
  return TRUE;
}

BOOL FrmCheckMirror(HWND frame, HWND notify) {
  const FRM_SLOT* slot = frm_slot_find(frame);
  return !slot || slot->notify == notify;
}

BOOL FrmInputHook(HAB /*anchor*/, QMSG* message, u32 remove) {
  bool taken = false;
  if (message->msg == WM_SYSCOMMAND) {
    taken = take_system_command(message->hwnd, SHORT1FROMMP(message->mp1));
  } else if (message->msg == kRegistration && SHORT1FROMMP(message->mp1) == kRegisterFrame) {
    taken = take_registration(message->hwnd, static_cast<HWND>(message->mp2));
  }
  return taken && remove != 0;
}

void FrmDestroyHook(HAB /*anchor*/, HWND window, u32 /*reserved*/) {
  if (const FRM_SLOT* slot = frm_slot_find(window)) {
    frm_post_message({slot->notify, FRM_FRAME_ENDING});
  }
}
