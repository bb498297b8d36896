// The main window's logo: a bitmap above centred lines, laid out in 21 slots of equal height.

#include "kvxtrace.h"
#include "resources/ids.h"
#include "windows/main_window.h"

namespace {

constexpr Tracer kTrace("inmain.obj");

constexpr i32 kSlots = 21;
constexpr i32 kBitmapSlot = 17;
constexpr double kBitmapSlots = 3.5;

struct Line {
  u32 string;
  i32 slot;
};

constexpr Line kLines[] = {
    {IDS_LOGO_PRODUCT, 15},     {IDS_LOGO_TOOL, 14},        {IDS_LOGO_LICENCE, 12},
    {IDS_LOGO_PART_NUMBER, 11}, {IDS_LOGO_RIGHTS, 10},      {IDS_LOGO_RESTRICTED_1, 8},
    {IDS_LOGO_RESTRICTED_2, 7}, {IDS_LOGO_RESTRICTED_3, 6}, {IDS_LOGO_TRADE_MARK_1, 4},
    {IDS_LOGO_TRADE_MARK_2, 3}, {IDS_LOGO_DESIGNED, 1},
};

kit::Dimension smallest_canvas(const kit::Window& window, i32 band) {
  i32 widest = 0;
  for (const Line& line : kLines) {
    widest = std::max(widest, window.TextSize(kit::ResString(line.string)).width);
  }
  const i32 line_height = window.TextSize(kit::ResString(IDS_LOGO_PRODUCT)).height;
  return {static_cast<i32>(widest * 1.05), band + kSlots * (line_height + 1)};
}

i32 scaled(i32 length, i32 numerator, i32 denominator) {
  return static_cast<i32>(static_cast<double>(length) * numerator / denominator);
}

kit::Dimension fit_bitmap(kit::Dimension bitmap, i32 pitch, i32 canvas_width) {
  const auto height = static_cast<i32>(pitch * kBitmapSlots);
  const i32 width = scaled(bitmap.width, height, bitmap.height);
  if (width < canvas_width || width == 0) return {width, height};
  kTrace.note("Fixing width");
  return {canvas_width, scaled(canvas_width, height, width)};
}

}  // namespace

void INC::inc_draw_logo() {
  const auto call = kTrace.enter("INC:inc_draw_logo");
  const i32 band = button_band_.height;
  if (!minimum_canvas_) {
    minimum_canvas_ = smallest_canvas(*this, band);
    return;
  }

  const kit::Dimension canvas = CanvasRect();
  const i32 pitch = (canvas.height - band) / kSlots;
  const auto centred = [&](i32 width, i32 slot) {
    return kit::Point{(canvas.width - width) / 2, band + slot * pitch};
  };

  for (const Line& line : kLines) {
    const std::string text = kit::ResString(line.string);
    Draw(kit::TextObject{centred(TextSize(text).width, line.slot), text});
  }
  const kit::Dimension size = fit_bitmap(logo_.GetSize(), pitch, canvas.width);
  const kit::Point corner = centred(size.width, kBitmapSlot);
  Draw(kit::BitmapObject{corner, size, logo_});
  Draw(kit::TextObject{{corner.x + size.width, corner.y}, " (R)"});
}
