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

// How far a slot has come. The watcher claims it when it sets the frame's hooks, the frame's thread
// fills it in, and the watcher takes it back to stop the mirror.
enum Stage : u32 {
  kStarted,  // the frame's thread has yet to read the registration
  kFilling,  // by the frame's thread
  kFilled,
  kStopping,
};

// Claimed and cleared by the watcher and filled by the frame's thread, without a lock.
struct FRM_SLOT {
  std::atomic<u16> marker;  // 0 when the frame has none
  std::atomic<HWND> frame;  // 0 in a free slot
  std::atomic<HWND> notify;
  std::atomic<HMQ> queue;  // a frame that has ended no longer tells where its hooks are
  std::atomic<u32> stage;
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

// Records a frame whose hooks have just been set: a later start finds it and sets none, and one
// stop releases them.
void frm_slot_claim(HWND frame, HMQ queue, HWND notify) {
  while (FRM_SLOT* slot = frm_slot_find(0)) {
    HWND nobody = 0;
    if (!slot->frame.compare_exchange_strong(nobody, frame)) continue;
    slot->queue = queue;
    slot->notify = notify;
    slot->stage = kStarted;
    return;
  }
  kTrace.error().note("No free hwnd");
}

// The frame's thread fills its slot in once, or at every registration while it has no marker.
bool frm_slot_fill(FRM_SLOT& slot) {
  u32 stage = slot.stage;
  return slot.marker == 0 && (stage == kStarted || stage == kFilled) &&
         slot.stage.compare_exchange_strong(stage, kFilling);
}

// Takes the slot back from the frame's thread: a registration that it has yet to read is called
// off, and one that it is filling in is waited for, since the frame answers only when it is done.
void frm_slot_stop(HWND frame, FRM_SLOT& slot) {
  u32 stage = kStarted;
  if (slot.stage.compare_exchange_strong(stage, kStopping)) return;
  if (stage == kFilling) WinSendMsg(frame, WM_NULL, 0, 0);  // answered once the slot is filled in
  slot.stage = kStopping;
}

// A frame holds one pair of hooks however often it is started, so that one stop ends its mirror.
bool frm_set_hooks(HWND frame, HWND notify) {
  const HMQ queue = WinQueryWindowULong(frame, QWL_HMQ);
  const HMODULE module = this_module();
  if (!WinSetHook(queue, HK_INPUT, module, kInputHook)) {
    kTrace.error().hex("Input hook", WinGetLastError());
    return false;
  }
  if (!WinSetHook(queue, HK_DESTROYWINDOW, module, kDestroyHook)) {
    kTrace.error().hex("Destroy hook", WinGetLastError());
    WinReleaseHook(queue, HK_INPUT, module, kInputHook);
    return false;
  }
  frm_slot_claim(frame, queue, notify);  // without a slot the frame keeps its hooks, to no end
  return true;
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
  FRM_SLOT* slot = frm_slot_find(frame);
  if (!slot) {
    kTrace.error().note("No hwnd");
    return false;
  }
  if (frm_slot_fill(*slot)) {
    slot->notify = notify;
    if (mirrors()->marker_mode != FRM_NO_MARKER) slot->marker = util::frm_add_marker(frame);
    slot->stage = kFilled;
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
  const bool hooked = frame != 0 && frm_slot_find(frame) != nullptr;
  if (!hooked && !frm_set_hooks(frame, notify)) return FALSE;
  frm_post_message({frame, kRegistration, kRegisterFrame, notify});
  return TRUE;
}

BOOL FrmStopMirror(HWND frame) {
  FRM_SLOT* slot = frm_slot_find(frame);
  if (!slot) {
    kTrace.error().note("No hwnd");
    return FALSE;
  }
  frm_slot_stop(frame, *slot);
  if (slot->marker != 0) util::frm_remove_marker(frame, slot->marker);

  const HMODULE module = this_module();
  WinReleaseHook(slot->queue, HK_INPUT, module, kInputHook);
  WinReleaseHook(slot->queue, HK_DESTROYWINDOW, module, kDestroyHook);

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
