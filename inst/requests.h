// How the script thread reaches the user: it posts a request to the main window and waits until the
// window thread has answered. Once the main window is gone, every request answers "stop" at once.
#pragma once

#include <string>

#include "pm/messages.h"
#include "resources/ids.h"
#include "status.h"

enum Request : u32 {
  DO_TARGET_DLG = WM_USER + 700,     // mp1: the space needed in KB; mp2: the default directory
  DO_DISK_SEL_DLG = WM_USER + 701,   // answered as the copy dialog opens, which then stays
  DO_STARTUP_DLG = WM_USER + 702,    // add to the desktop?
  DO_AUTOSTART_DLG = WM_USER + 704,  // add to the Startup folder?
  DO_COMMS_DLG = WM_USER + 706,      // mp1: a ModuleType; mp2: the first config_element
  DO_DEVICE_DLG = WM_USER + 707,     // mp1: a DeviceKind; mp2: a tablet's device_info
  DO_COMPORT_DLG = WM_USER + 708,    // mp1: Micro Channel?; mp2: the default port
  DO_PERSONAL_DLG = WM_USER + 709,
  CHANGE_DISK = WM_USER + 710,      // mp1: the diskette just copied; mp2: the next
  UPDATE_PROGRESS = WM_USER + 711,  // mp2: the bytes just copied
  END_COPY = WM_USER + 712,
  MESSAGE_BOX = WM_USER + 713,  // mp1: a MessageId; mp2: the owner, or 0 for the main window
  USER_QUIT = WM_USER + 714,
  FINISHED_SCRIPT = WM_USER + 715,
  DO_OLD_ORV_DLG = WM_USER + 716,  // keep or remove?
  DO_VIDEO_DLG = WM_USER + 717,    // as DO_COMMS_DLG
  START_INSTALL = WM_USER + 718,
};

enum ModuleType : u32 { kLinkModule = 0, kVideoModule = 1 };
enum DeviceKind : u32 { kTablet = 0, kScanner = 1 };

// Dialogs end with the id of a button (IDC_STOP is Stop Install), or with one of these.
enum : i32 {
  kNoTablet = 0xFFFF,
  kNoScanner = -1,
  kScannerChosen = 0,
  kPersonalStored = 700,
  kPersonalStopped = 4001,
  kPersonalNoName = 4002,  // never ends the dialog
  kPersonalNotStored = 4003,
};

// Made by TABLET and filled by the tablet dialog.
struct device_info {
  i32 index = 0;  // 0 ZYN 7710, 1 ZYN 7720, 2 TAVEX
  i32 port = 0;
  i32 mca = 0;  // 1 on a Micro Channel machine
  const char* default_port = "";
};

// Shows a dialog and gives its end value.
i32 request_dialog(Request dialog, u32 mp1 = 0, const void* mp2 = nullptr);

enum class BoxOwner { kMainWindow, kCopyDialog };

// Shows a message with its inserts. The copy dialog owns a box only while it is on screen.
QmbResult request_message(MessageId message, const std::string& first = {},
                          const std::string& second = {}, BoxOwner owner = BoxOwner::kMainWindow);

// Reports a command's failure: OK gives INST_CONTINUE, any other answer INST_STOP.
inline InstStatus report_failure(MessageId message, const std::string& first = {},
                                 const std::string& second = {}) {
  return request_message(message, first, second) == QMB_OK ? INST_CONTINUE : INST_STOP;
}

// The user may stop the installation during any of these four; glb_user_quit tells afterwards.
void request_copy_dialog();
// Returns when the right diskette is in the drive.
void request_disk_change(i32 copied, i32 next);
// Reports bytes copied without waiting for the window thread. Bytes held back meanwhile go out
// with a later report, before any other request, or with request_progress_flush.
void request_progress(u32 bytes);
void request_progress_flush();
// Ends the copy dialog, if it is up.
void request_end_copy();

// The script thread's last act: destroys the three semaphores, posts FINISHED_SCRIPT or USER_QUIT,
// and lets the window thread go on to shut down.
void request_last(Request outcome);

// ---- For the window thread.

// The UPDATE_PROGRESS handler calls it first, so that the script may send the next report.
void progress_taken();

// Starts the script thread; false when it cannot be.
bool start_script_thread(void (*body)(void*));

// Makes a script that still runs stop after its present step, and waits for that.
void stop_script_thread();
