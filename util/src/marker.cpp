#include "marker.h"

#include "base/scope_exit.h"
#include "pm/desktop.h"
#include "pm/frame_controls.h"
#include "pm/graphics.h"

namespace util {
namespace {

constexpr u8 kSmallPng[] = {
#include "marker_18.png.inc"
};
constexpr u8 kLargePng[] = {
#include "marker_22.png.inc"
};

enum : u32 { kSmallBitmap = 1000, kLargeBitmap = 1001 };
constexpr ImageResource kBitmaps[] = {{kSmallBitmap, kSmallPng}, {kLargeBitmap, kLargePng}};
constexpr i32 kSmallSide = 18;

constexpr u16 kFirstItemId = 65000;
constexpr u16 kItemIdStep = 16;

struct Place {
  HWND control;  // 0 when the frame has neither
  i16 position;
};

Place place_in(HWND frame) {
  if (const HWND min_max = WinWindowFromID(frame, FID_MINMAX)) return {min_max, 0};
  return {WinWindowFromID(frame, FID_SYSMENU), MIT_END};
}

// 0 when all are taken.
u16 frm_free_item_id(HWND control) {
  for (i32 id = kFirstItemId; id > 0; id -= kItemIdStep) {
    if (static_cast<i16>(WinSendMsg(control, MM_ITEMPOSITIONFROMID, id, 0)) == MIT_NONE) return id;
  }
  return 0;
}

HBITMAP load_bitmap(HWND frame) {
  const HPS space = WinGetPS(frame);
  const ScopeExit release([space] { WinReleasePS(space); });
  const i32 side = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
  return GpiLoadBitmap(space, kBitmaps, side == kSmallSide ? kSmallBitmap : kLargeBitmap, side,
                       side);
}

}  // namespace

u16 frm_add_marker(HWND frame) {
  const Place place = place_in(frame);
  if (place.control == 0) return 0;

  const MENUITEM item{.iPosition = place.position,
                      .afStyle = MIS_BITMAP | MIS_SYSCOMMAND,
                      .id = frm_free_item_id(place.control),
                      .hItem = load_bitmap(frame)};
  if (item.id == 0 || item.hItem == 0) return 0;

  WinSendMsg(place.control, MM_INSERTITEM, reinterpret_cast<MPARAM>(&item), 0);
  WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
  return item.id;
}

void frm_remove_marker(HWND frame, u16 id) {
  const HWND control = place_in(frame).control;
  if (control == 0) return;
  WinSendMsg(control, MM_REMOVEITEM, id, 0);
  WinSendMsg(frame, WM_UPDATEFRAME, 0, 0);
}

}  // namespace util
