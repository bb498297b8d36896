// What the handles of pm/graphics.h stand for.
#pragma once

#include <QImage>

#include "handle_table.h"
#include "pm/graphics.h"

namespace pm {

struct PresentationSpace {
  HDC device = 0;  // 0 when it draws on no printer
  POINTL position{};
};

HandleTable<PresentationSpace>& presentation_spaces();
HandleTable<QImage>& bitmaps();

}  // namespace pm
