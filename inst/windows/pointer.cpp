#include "windows/pointer.h"

#include "kvxtrace.h"
#include "windows/main_window.h"
#include "windows/state.h"

namespace {

constexpr Tracer kTrace("utdlg.obj");

bool has_mouse() { return WinQuerySysValue(HWND_DESKTOP, SV_MOUSEPRESENT) != 0; }

}  // namespace

void show_arrow_pointer() {
  glb_main_window->SetPointer(glb_arrow_pointer);
  glb_dialog_up = true;
}

void show_wait_pointer() {
  glb_main_window->SetPointer(glb_wait_pointer);
  glb_dialog_up = false;
}

void set_desktop_wait_pointer() {
  const auto call = kTrace.enter();
  WinSetPointer(HWND_DESKTOP, glb_wait_pointer.Handle());
  if (!has_mouse()) WinShowPointer(HWND_DESKTOP, true);
}

void set_desktop_arrow_pointer() {
  const auto call = kTrace.enter();
  if (!has_mouse()) WinShowPointer(HWND_DESKTOP, false);
  WinSetPointer(HWND_DESKTOP, glb_arrow_pointer.Handle());
}
