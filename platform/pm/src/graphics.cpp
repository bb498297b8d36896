#include "graphics_tables.h"

namespace pm {

HandleTable<PresentationSpace>& presentation_spaces() {
  static auto& table = *new HandleTable<PresentationSpace>(PMERR_INV_HPS);
  return table;
}

HandleTable<QImage>& bitmaps() {
  static auto& table = *new HandleTable<QImage>(PMERR_INV_HBITMAP);
  return table;
}

}  // namespace pm

bool GpiDestroyPS(HPS space) { return pm::presentation_spaces().remove(space); }

HBITMAP GpiCreateBitmap(u32 width, std::span<const u32> pels) {
  if (width == 0 || pels.size() % width != 0) return pm::fail<HBITMAP>(PMERR_INV_LENGTH_OR_COUNT);
  QImage image(width, pels.size() / width, QImage::Format_RGB32);
  if (image.isNull()) return pm::fail<HBITMAP>(PMERR_INV_LENGTH_OR_COUNT);
  for (std::size_t at = 0; at < pels.size(); ++at) {
    image.setPixel(at % width, image.height() - 1 - at / width, pels[at]);
  }
  return pm::bitmaps().add(std::move(image));
}
