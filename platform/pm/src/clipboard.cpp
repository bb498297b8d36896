#include "pm/clipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>

#include "../agent/formats.h"
#include "agent.h"
#include "base/text.h"
#include "cp/memory.h"
#include "cp/semaphores.h"
#include "graphics_tables.h"
#include "host/display.h"
#include "last_error.h"

namespace pm {
namespace {

// Long enough for another program to finish putting or asking, in milliseconds.
constexpr u32 kTurnTimeout = 2000;

thread_local bool opened_here = false;

RAMSEM* turn() {
  static RAMSEM* const semaphore = cp::shared_data<RAMSEM>("clipboard");
  return semaphore;
}

bool is_open() { return opened_here || fail(PMERR_CLIPBOARD_NOT_OPEN); }

std::optional<std::string> ask(const char* request, std::string_view input = {}) {
  std::optional<std::string> answer = agent::ask(request, input);
  return answer ? answer : fail<std::optional<std::string>>(PMERR_NO_DISPLAY);
}

// What the user copied in one of our own windows is served by the display's thread, which cannot
// answer the agent while it waits for it.
std::string offered_formats() {
  if (host::on_display_thread() && QGuiApplication::clipboard()->ownsClipboard()) {
    return agent::formats_in(*QGuiApplication::clipboard()->mimeData());
  }
  return ask(agent::kListFormats).value_or("");
}

// The host ends a line with a line feed alone.
std::string host_text(std::string_view characters) {
  return QByteArray::fromStdString(host::to_utf8(characters)).replace("\r\n", "\n").toStdString();
}

std::string as_ppm(const QImage& image) {
  std::string ppm = text::format("P6 %d %d 255\n", image.width(), image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pel = image.pixel(x, y);
      for (const int part : {qRed(pel), qGreen(pel), qBlue(pel)}) ppm += static_cast<char>(part);
    }
  }
  return ppm;
}

bool put_text(const char* characters) {
  if (characters == nullptr) return fail(PMERR_INVALID_PARM);
  if (!ask(agent::kOfferText, host_text(characters))) return false;
  DosFreeMem(characters);  // which leaves alone what is not a shared-memory object
  return true;
}

bool put_bitmap(HBITMAP bitmap) {
  const auto image = bitmaps().find(bitmap);
  return image && ask(agent::kOfferBitmap, as_ppm(*image)) && bitmaps().remove(bitmap);
}

}  // namespace
}  // namespace pm

bool WinOpenClipbrd() {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return pm::fail(PMERR_NO_DISPLAY);
  if (pm::turn() == nullptr) return pm::fail(PMERR_NO_RESOURCES);
  if (pm::opened_here || Dos16SemRequest(pm::turn(), pm::kTurnTimeout) != NO_ERROR) {
    return pm::fail(PMERR_CLIPBOARD_BUSY);
  }
  pm::opened_here = true;
  return true;
}

bool WinCloseClipbrd() {
  if (!pm::is_open()) return false;
  pm::opened_here = false;
  return Dos16SemClear(pm::turn()) == NO_ERROR;
}

bool WinEmptyClipbrd() { return pm::is_open() && pm::ask(pm::agent::kEmpty); }

bool WinSetClipbrdData(std::uintptr_t data, u32 format) {
  if (!pm::is_open()) return false;
  if (format == CF_TEXT) return pm::put_text(reinterpret_cast<const char*>(data));
  return format == CF_BITMAP ? pm::put_bitmap(data) : pm::fail(PMERR_INVALID_PARM);
}

u32 WinEnumClipbrdFmts(u32 previous) {
  if (!pm::is_open()) return 0;
  for (const u8 format : pm::offered_formats()) {
    if (format > previous) return format;
  }
  return 0;
}
