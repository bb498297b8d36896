#include "kvxutil/clipboard.h"

#include "base/scope_exit.h"
#include "kvxtrace.h"

namespace {

constexpr Tracer kTrace("utclip.obj");

u32 refused(const char* step, u32 line = __builtin_LINE()) {
  kTrace.error().hex(step, WinGetLastError(), line);
  return CO_CLIPBOARD_REFUSED;
}

bool clipboard_offers(u32 wanted) {
  if (!WinOpenClipbrd()) return false;
  const ScopeExit close(WinCloseClipbrd);
  u32 format = WinEnumClipbrdFmts(0);
  while (format != 0 && format != wanted) format = WinEnumClipbrdFmts(format);
  return format == wanted;
}

}  // namespace

u32 co_put_clipboard(std::uintptr_t data, u16 type) {
  if (!WinOpenClipbrd()) return refused("WinOpenClipbrd");
  const ScopeExit close(WinCloseClipbrd);
  WinEmptyClipbrd();
  if (type == CF_BITMAP) return WinSetClipbrdData(data, CF_BITMAP) ? 0 : refused("put CF_BITMAP");
  return WinSetClipbrdData(data, CF_TEXT) ? 0 : refused("put CF_TEXT");
}

BOOL co_query_clipboard_text() { return clipboard_offers(CF_TEXT); }

BOOL co_query_clipboard_bitmap() { return clipboard_offers(CF_BITMAP); }
