// The orders that a test posts to the frames of framed_program. It answers each over its channel,
// where it has first sent the handle of a frame with all controls.
#pragma once

#include "pm/messages.h"

enum Order : u32 {
  kOpenFrame = WM_USER + 100,  // with the frame controls mp1; answers its handle
  kCountMarkers,               // those that the user can see
  kMarkerIsOnTheRight,
  kClickMarker,
  kCountCommands,  // the system commands and unknown messages that have reached the frame
  kClickClose,
  kDestroy,
  kHang,  // answers, then reads its queue no more
};
