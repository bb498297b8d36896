#include "pm/graphics.h"

#include "graphics_tables.h"
#include "last_error.h"

namespace pm {

HandleTable<PresentationSpace>& presentation_spaces() {
  static auto& table = *new HandleTable<PresentationSpace>(PMERR_INVALID_HPS);
  return table;
}

HandleTable<QImage>& bitmaps() {
  static auto& table = *new HandleTable<QImage>(PMERR_INVALID_HBITMAP);
  return table;
}

}  // namespace pm

bool GpiDestroyPS(HPS space) { return pm::presentation_spaces().remove(space); }

HPS WinGetPS(HWND window) {
  return WinQueryWindowULong(window, QWL_HMQ) != 0 ? pm::presentation_spaces().add({}) : 0;
}

bool WinReleasePS(HPS space) { return GpiDestroyPS(space); }

HBITMAP GpiCreateBitmap(u32 width, std::span<const u32> pels) {
  if (width == 0 || pels.size() % width != 0) return pm::fail<HBITMAP>(PMERR_INVALID_PARM);
  QImage image(width, pels.size() / width, QImage::Format_RGB32);
  if (image.isNull()) return pm::fail<HBITMAP>(PMERR_INVALID_PARM);
  for (std::size_t at = 0; at < pels.size(); ++at) {
    image.setPixel(at % width, image.height() - 1 - at / width, pels[at]);
  }
  return pm::bitmaps().add(std::move(image));
}

HBITMAP GpiLoadBitmap(HPS space, std::span<const ImageResource> module, u32 id, i32 width,
                      i32 height) {
  if (!pm::presentation_spaces().find(space)) return 0;
  const ImageResource* resource = find_resource(module, id);
  if (resource == nullptr) return pm::fail<HBITMAP>(PMERR_INVALID_PARM);
  QImage image = QImage::fromData(resource->png.data(), resource->png.size(), "PNG")
                     .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image.isNull() ? pm::fail<HBITMAP>(PMERR_INVALID_PARM)
                        : pm::bitmaps().add(std::move(image));
}
