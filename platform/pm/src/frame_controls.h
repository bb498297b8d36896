// A frame's side of pm/frame_controls.h.
#pragma once

#include "host/frame.h"

namespace pm {

// Makes the control when it is first asked for. 0 when the frame's flags give it no such control.
HWND query_frame_control(host::Frame& frame, u32 id);

void lay_out_frame_controls(const host::Frame& frame);

}  // namespace pm
