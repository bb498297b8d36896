// What a support module exports, so that the installer can list and configure it.
//
// The installer loads every kvxlsm*.dll (a communications module) or kvxvsm*.dll (a video module)
// of a directory. The dialogs run on its window thread. What a module's address and configuration
// hold is the module's own business: the installer stores the bytes and hands them back.
#pragma once

#include "pm/messages.h"

// A module's dialog posts this to the installer's main window, to show the panel mp2 of KVXLSM.HLP.
// That window is the owner of the owner that the dialog was given.
constexpr u32 LSM_VSM_HELP = WM_USER + 800;

// Actions of lsm_query_network. The list holds names with their NULs, closed by an empty name.
enum : u32 {
  LSM_NETWORKS = 16,
  LSM_NETWORKS_LENGTH = 17,
  LSM_DESCRIPTION = 32,
  LSM_DESCRIPTION_LENGTH = 33,
};

// Actions and results of lsm_config_dialog. Any other result is a failure too.
enum : u32 { LSM_QUERY_SIZES = 1, LSM_SHOW_DEFAULTS = 2, LSM_SHOW_STORED = 4 };
enum : u32 { LSM_OK = 0, LSM_SYSTEM_ERROR = 1, LSM_CANCEL = 11, LSM_DELETE = 13 };

// The same for vsm_config_dialog.
enum : u32 { VSM_QUERY_SIZE = 1, VSM_SHOW_DEFAULTS = 2, VSM_SHOW_STORED = 3 };
enum : u32 { VSM_OK = 0, VSM_CANCEL = 1, VSM_SYSTEM_ERROR = 4 };

// A length holds the buffer's size on entry, and on return the size used or asked for.
extern "C" {

// Must be there; the installer never calls it.
u32 lsm_query_name(char* buffer, u32* length);

// `network` is null for the list.
u32 lsm_query_network(const char* network, u32 action, char* buffer, u32* length);

// Configures the network that has this description. LSM_QUERY_SIZES comes first, without owner and
// buffers; the lengths that a dialog returns must not exceed those sizes.
u32 lsm_config_dialog(HWND owner, const char* description, u32 action, void* address,
                      u32* address_length, void* configuration, u32* configuration_length,
                      u32* enabled);

// Gives the module's description; a length of 0 asks for its size.
u32 vsm_query_name(char* buffer, u32* length);

// The configuration begins with a 32-bit word that is 0 when the module is disabled.
u32 vsm_config_dialog(HWND owner, u32 action, void* configuration, u32* length);

}  // extern "C"
