// Lets a program watch the frame window of another. The frame gets a small button, the marker, and
// a window of the watcher is told when the user chooses it and when the frame goes. Up to 20 frames
// are mirrored at a time in the whole system.
#pragma once

#include "cp/errors.h"
#include "pm/messages.h"

// What the notify window is posted.
enum : u32 {
  FRM_MARKER_CHOSEN = WM_USER,      // mp1: the frame, mp2: 1
  FRM_FRAME_ENDING = WM_USER + 15,  // at the system command Close, and again at its destruction
};

// Marker modes. Any other value counts as FRM_MARKER.
enum : u32 { FRM_NO_MARKER = 1, FRM_MARKER = 3 };

extern "C" {

// Comes before the other calls. The mode holds for all programs; the last call wins.
APIRET FrmRegister(u32 marker_mode);

// Takes effect once the frame's thread has read its queue. A frame that has a marker already keeps
// it, and keeps its notify window.
BOOL FrmStartMirror(HWND frame, HWND notify);

// Ends the mirror however often it was started. Also due for a frame that has ended. Taking a
// marker away waits for the frame's thread. FALSE when the frame is not mirrored.
BOOL FrmStopMirror(HWND frame);

// FALSE when the frame is mirrored for another notify window.
BOOL FrmCheckMirror(HWND frame, HWND notify);

// The hooks, which the system runs in the frame's process and on its thread.
BOOL FrmInputHook(HAB anchor, QMSG* message, u32 remove);
void FrmDestroyHook(HAB anchor, HWND window, u32 reserved);

}  // extern "C"
