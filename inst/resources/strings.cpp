/*
 * Holds the installer's fixed texts by id, among them button labels, window titles, progress
 * lines, device names and the lines of the logo. string_table() hands them out as a view, which
 * installer_resources() joins to the dialogs, keys and pictures. Texts that come with a message
 * box style are in message_table() instead.
 */
#include "resources/ids.h"
#include "resources/resources.h"

namespace {

constexpr StringResource kStrings[] = {
    {IDS_INSTALL, "~Install"},
    {IDS_CANCEL, "Cancel"},
    {IDS_HELP, "Help"},
    {IDS_CAPTION, "Orvanel/2 Installation"},
    {IDS_COPYING_DISK, "Diskette number %d is currently being copied to disk."},
    {IDS_DISK_COPIED, "Diskette number %d has been copied to disk."},
    {IDS_INSERT_DISK, "Please insert diskette number %d into drive %s."},
    {IDS_CHOOSE_DEVICE,
     "If you have one of the %s below, select it then click on the Yes button.  Otherwise click on "
     "the No button."},
    {IDS_TABLETS, "tablets"},
    {IDS_SCANNERS, "scanners"},
    {IDS_TABLET_TAVEX, "TAVEX"},
    {IDS_TABLET_7710, "ZYN 7710"},
    {IDS_TABLET_7720, "ZYN 7720"},
    {IDS_SCANNER_PICTAVON, "Pictavon"},
    {IDS_PERSONAL_CAPTION, "Orvanel/2 Installation - Personal Configuration"},
    {IDS_STOP_INSTALL, "Stop Install"},
    {IDS_COPYING_FILES, "Files are currently being copied to disk."},
    {IDS_SPACE_NEEDED, "%dKB of free disk space required."},
    {IDS_CONTINUE, "~Continue"},
    {IDS_LOGO_PRODUCT, "ZYN Orvanel/2 - Version 1.0.3"},
    {IDS_LOGO_TOOL, "Installation and Configuration Tool"},
    {IDS_LOGO_LICENCE, "Licensed materials, owned by ZYN."},
    {IDS_LOGO_PART_NUMBER, "Part number ORV-0103.  (C) ZYN 2026."},
    {IDS_LOGO_RIGHTS, "All rights reserved."},
    {IDS_LOGO_TRADE_MARK_1, "ZYN and Orvanel/2 are trade marks of ZYN."},
    {IDS_LOGO_TRADE_MARK_2, "Other names belong to their owners."},
    {IDS_LOGO_DESIGNED, "Designed in the ZYN workshops."},
    // The widest line sets the window's least width, which must hold the three buttons.
    {IDS_LOGO_RESTRICTED_1, "You may use, copy and pass on this program and its documentation"},
    {IDS_LOGO_RESTRICTED_2, "only as far as your licence agreement with ZYN allows."},
    {IDS_LOGO_RESTRICTED_3, "Any other use needs ZYN's written consent."},
    {IDS_ENABLED, " (enabled)"},
    {IDS_MODULE_ERROR,
     "Unable to load resources.  Try closing unwanted applications and try again. If the problem "
     "persists contact your service representative."},
    {IDS_MODULE_ERROR_CAPTION, "Configuration Error"},
    {IDS_PERSONAL_PROMPT, "Please supply the following information, then select %s."},
    {IDS_SWITCH_TITLE, "Install"},
    {IDS_HELP_TITLE, "Install Help"},
};

}  // namespace

std::span<const StringResource> string_table() { return kStrings; }
