// What the window thread and the script thread share.
//
// Requests go one at a time (requests.h), and that orders every access to the texts: the writer has
// finished before it posts a request or answers one. Flags and numbers may change while the other
// thread runs, so they are atomic.
#pragma once

#include <atomic>
#include <string>

#include "cp/system.h"
#include "kvxcdm.h"
#include "pm/messages.h"
#include "status.h"

class DSD;

enum InstallType { INSTALL_LAN, INSTALL_DISKETTE, INSTALL_INPLACE };

// The longest source or target directory, and the longest path of a file.
constexpr std::size_t kMaxPath = 255;

// ---- Fixed before the script thread starts.

inline HWND glb_main_hwnd = 0;
inline HAB glb_hab = 0;
inline BOOL glb_dbcs = FALSE;
inline COUNTRYCODE glb_country{};
inline std::string glb_enabled_text;  // follows the description of an enabled module
inline CDM_HANDLE glb_cdm_handle = 0;

// ---- The script's variables. The directories have no final backslash.

inline std::string glb_boot_drive;  // $BOOT: the letter alone
inline std::string glb_source_dir;  // $SOURCE
inline std::string glb_target_dir;  // $DEST

// ---- Requests and their answers.

inline u32 glb_ui_sem = 0;
inline u32 glb_mbox_sem = 0;
inline u32 glb_change_disk_sem = 0;
inline std::string glb_msg_arg1;  // the first %s of a message
inline std::string glb_msg_arg2;  // the second
inline std::atomic<i32> glb_dlg_result = 0;
inline std::atomic<QmbResult> glb_mbox_result = QMB_ABORT;

// ---- How the installation goes.

inline std::atomic<InstallType> glb_install_type = INSTALL_DISKETTE;
inline std::atomic<bool> glb_clean_install = true;  // false once an old installation is kept
inline std::atomic<bool> glb_ask_desktop = false;
inline std::atomic<bool> glb_install_errors = false;
inline std::atomic<bool> glb_config_sys_changes = false;  // CONFIG.ORV holds edits of this run
inline std::atomic<bool> glb_files_copied = false;
inline std::atomic<bool> glb_user_quit = false;  // stopped in the copy dialog, or window closed
inline bool glb_folder_created = false;
inline std::string glb_folder_id;

// ---- Copying.

inline std::atomic<DSD*> glb_curr_dsd = nullptr;  // null unless the copy dialog is on screen
inline std::atomic<bool> glb_dsd_up = false;      // it was asked for, and not yet told to end
inline std::atomic<bool> glb_progress_suspended = false;  // the user has closed it
inline std::atomic<i32> glb_current_disk = 1;
inline std::atomic<i32> glb_space_needed_k = 0;
inline std::atomic<u32> glb_bytes_copied = 0;
