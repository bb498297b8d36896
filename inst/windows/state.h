// What all the installer's windows share. Only the window thread touches it.
#pragma once

#include <memory>

#include "kit/help.h"
#include "kit/window.h"

class INC;

// The program's exit code.
enum InstallOutcome : int { kInstalled = 0, kNotInstalled = 1 };
inline InstallOutcome glb_install_status = kNotInstalled;

inline INC* glb_main_window = nullptr;
inline std::unique_ptr<kit::HelpDisplay> glb_help;
inline bool glb_cdm_initialised = false;

// The pointer is the arrow while the user is asked something, and the wait pointer while the
// installer works.
constexpr kit::Pointer glb_arrow_pointer(SPTR_ARROW);
constexpr kit::Pointer glb_wait_pointer(SPTR_WAIT);
inline bool glb_dialog_up = false;  // the arrow is shown
