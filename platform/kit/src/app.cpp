/*
 * Keeps the program's resource tables in one object for the whole process and looks strings and
 * pictures up in it by id. Constructing an App fills the tables, so a lookup made earlier finds
 * nothing. The event loop and the size of a picture come from the host layer.
 */
#include "kit/app.h"

#include <string_view>

#include "app_resources.h"
#include "host/display.h"
#include "host/loop.h"
#include "pm/desktop.h"

namespace kit {
namespace {

Resources tables;

}  // namespace

App::App(HAB anchor, HMQ /*queue*/, const Resources& resources) : anchor_(anchor) {
  tables = resources;
}

// The tables stay, because another thread may read them until the process ends.
App::~App() = default;

void App::Exec() { host::Loop().run(); }

void App::Quit() { host::quit_loops(); }

u32 MessBox(const std::string& caption, const std::string& text, u32 type) {
  return WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, text.c_str(), caption.c_str(), 0,
                       type | MB_MOVEABLE);
}

const Resources& app_resources() { return tables; }

std::string ResString(u32 id, std::size_t limit) {
  const StringResource* found = find_resource(tables.strings, id);
  // A limit beyond the text's end gives the whole text.
  return found == nullptr ? "" : std::string(std::string_view(found->text).substr(0, limit));
}

Bitmap::Bitmap(u32 id) : resource_(find_resource(tables.images, id)) {}

Dimension Bitmap::GetSize() const {
  // An id without an image gives a size of 0 by 0.
  if (resource_ == nullptr) return {};
  const QPixmap picture = host::to_pixmap(*resource_);
  return {picture.width(), picture.height()};
}

}  // namespace kit
