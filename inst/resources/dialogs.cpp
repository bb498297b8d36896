#include <array>

#include "resources/ids.h"
#include "resources/resources.h"

namespace {

using namespace kit;
using enum ItemKind;

constexpr u32 kFirstOfGroup = WS_GROUP | WS_TABSTOP;

// A button of a dialog's bottom row.
constexpr DialogItem button(u32 id, i32 x, const char* text, u32 style = 0) {
  return {id, kButton, {x, 5}, {60, 13}, text, style};
}
constexpr DialogItem stop_button(i32 x) { return button(IDC_STOP, x, "~Stop Install"); }
constexpr DialogItem help_button(i32 x) { return button(IDC_HELP, x, "Help", BS_NOPOINTERFOCUS); }

constexpr DialogItem kTarget[] = {
    {256,
     kText,
     {9, 70},
     {257, 27},
     "The installation process copies Orvanel/2 (ORV) to the directory from which it is to be "
     "executed (the target directory).",
     DT_WORDBREAK},
    {259, kText, {9, 33}, {115, 8}, "Target directory"},
    {IDC_TARGET, kEntryField, {131, 32}, {134, 8}, "", WS_TABSTOP},
    button(IDC_OK, 10, "~Install", BS_DEFAULT | kFirstOfGroup),
    stop_button(85),
    help_button(160),
    {IDC_SPACE_NEEDED, kText, {9, 56}, {194, 8}, "", DT_WORDBREAK},
};

constexpr DialogItem kPercentLabel{257, kText, {107, 60}, {76, 8}, "% Complete", DT_CENTER};
constexpr DialogItem kBarFrame{IDC_BAR_FRAME, kFrame, {69, 42}, {155, 12}};

constexpr DialogItem kCopyDiskettes[] = {
    {IDC_UPPER_TEXT,
     kText,
     {11, 78},
     {270, 8},
     "Diskette number 1 has been copied to disk",
     DT_CENTER},
    kPercentLabel,
    {IDC_LOWER_TEXT,
     kText,
     {10, 29},
     {272, 8},
     "Please insert diskette number 2 into drive A.",
     DT_CENTER},
    {IDC_OK, kButton, {10, 5}, {60, 14}, "~OK", BS_DEFAULT | kFirstOfGroup},
    button(IDC_CLOSE, 80, "~Close"),
    stop_button(150),
    help_button(220),
    kBarFrame,
};

constexpr DialogItem kCopyFiles[] = {
    {IDC_UPPER_TEXT,
     kText,
     {11, 78},
     {270, 8},
     "Files are currently being copied to disk",
     DT_CENTER},
    kPercentLabel,
    {IDC_LOWER_TEXT, kText, {10, 29}, {272, 8}, "", DT_CENTER},
    button(IDC_CLOSE, 10, "~Close", BS_DEFAULT | kFirstOfGroup),
    stop_button(80),
    help_button(150),
    {IDC_OK, kButton, {220, 5}, {60, 14}, "OK", WS_HIDDEN},
    kBarFrame,
};

constexpr DialogItem kAddToDesktop[] = {
    {256,
     kText,
     {9, 40},
     {287, 18},
     "The installation process can add Orvanel/2 to the Workplace Shell Desktop.",
     DT_WORDBREAK},
    {257, kText, {9, 30}, {256, 8}, "OK to add Orvanel/2 to the Desktop?"},
    button(IDC_YES, 10, "~Yes", WS_TABSTOP),
    button(IDC_NO, 80, "~No", BS_DEFAULT),
    stop_button(150),
    help_button(220),
};

constexpr DialogItem kAutostart[] = {
    {256,
     kText,
     {9, 42},
     {287, 28},
     "The installation process can add a copy of Orvanel/2 to the OS/2 System Startup folder - so "
     "that whenever you restart your system Orvanel/2 is automatically started.",
     DT_WORDBREAK},
    {257, kText, {9, 30}, {256, 8}, "OK to add Orvanel/2 to the Startup folder?"},
    button(IDC_YES, 10, "~Yes", BS_DEFAULT | kFirstOfGroup),
    button(IDC_NO, 80, "~No"),
    stop_button(150),
    help_button(220),
};

constexpr DialogItem kConfigSys[] = {
    {256, kText, {9, 70}, {228, 8}, "Modifications are required to CONFIG.SYS."},
    {257,
     kText,
     {9, 42},
     {287, 23},
     "They can either be made automatically now or you may apply them manually after installation. "
     " If you wish to apply them manually the updates will be written to CONFIG.ORV.",
     DT_WORDBREAK},
    {3, kText, {9, 30}, {256, 8}, "Over-write your CONFIG.SYS?"},
    button(IDC_YES, 10, "~Yes", BS_DEFAULT | WS_TABSTOP),
    button(IDC_NO, 80, "~No"),
    stop_button(150),
    help_button(220),
};

constexpr DialogItem kOldVersion[] = {
    {256,
     kText,
     {10, 55},
     {295, 16},
     "Orvanel/2 has been installed before in the target directory.",
     DT_WORDBREAK},
    {257,
     kText,
     {10, 25},
     {295, 25},
     "You can keep and update the existing configuration information, or you can remove the "
     "information and start afresh.",
     DT_WORDBREAK},
    button(IDC_NO, 10, "~Keep", BS_DEFAULT | WS_TABSTOP),
    button(IDC_YES, 80, "~Remove"),
    stop_button(150),
    help_button(220),
};

// The lists of communications and of video modules differ only in their prompt.
constexpr auto module_list(i32 prompt_width, const char* prompt) {
  return std::to_array<DialogItem>({
      {IDC_CONFIGURE, kButton, {11, 68}, {72, 13}, "Con~figure...", BS_DEFAULT | kFirstOfGroup},
      {IDC_MODULES, kListBox, {104, 32}, {186, 54}, "", LS_HORZSCROLL | kFirstOfGroup},
      {256, kText, {9, 94}, {prompt_width, 18}, prompt, DT_WORDBREAK},
      button(IDC_OK, 10, "~Continue", kFirstOfGroup),
      stop_button(80),
      help_button(150),
  });
}
constexpr auto kComms =
    module_list(283, "Select one or more communications adapters and configure each.");
constexpr auto kVideo = module_list(273, "Select one or more video subsystems and configure each.");

constexpr DialogItem kTablet[] = {
    {256,
     kText,
     {10, 126},
     {240, 20},
     "To configure a tablet for Orvanel/2 use, select it from the list and enter the comport "
     "number.",
     DT_WORDBREAK},
    button(IDC_OK, 10, "~Continue", BS_DEFAULT | kFirstOfGroup),
    stop_button(80),
    {IDC_HELP, kButton, {150, 6}, {60, 13}, "Help", BS_NOPOINTERFOCUS},
    {IDC_DEVICES, kListBox, {10, 53}, {236, 46}, "", LS_MULTIPLESEL | kFirstOfGroup},
    {IDC_PORT, kEntryField, {93, 35}, {32, 8}, "", kFirstOfGroup},
    {202, kText, {10, 35}, {72, 8}, "Comport number"},
    {203,
     kText,
     {9, 104},
     {239, 18},
     "If you do not have a tablet, just click on Continue without selecting a tablet.",
     DT_WORDBREAK},
};

constexpr DialogItem kScanner[] = {
    {IDC_PROMPT, kText, {10, 72}, {270, 20}, "", DT_WORDBREAK},
    {IDC_DEVICES, kListBox, {10, 28}, {270, 38}, "", kFirstOfGroup},
    button(IDC_YES, 10, "~Yes", kFirstOfGroup),
    button(IDC_NO, 80, "~No", BS_DEFAULT),
    stop_button(150),
    help_button(220),
};

constexpr DialogItem kComport[] = {
    button(IDC_OK, 10, "~Continue", BS_DEFAULT | WS_TABSTOP),
    stop_button(80),
    help_button(150),
    {IDC_PORT, kEntryField, {118, 32}, {49, 8}, "1", WS_TABSTOP},
    {256,
     kText,
     {10, 50},
     {224, 23},
     "Please enter the number of the communications port to which your tablet is attached, then "
     "press Continue.",
     DT_WORDBREAK},
    {257, kText, {41, 32}, {63, 8}, "Port number"},
};

constexpr DialogItem kPersonal[] = {
    {IDC_PROMPT,
     kText,
     {9, 180},
     {240, 20},
     "Please supply the following information, then select Continue.",
     DT_WORDBREAK},
    {258, kText, {9, 165}, {94, 8}, "Name"},
    {IDC_NAME, kEntryField, {128, 165}, {119, 8}, "", WS_TABSTOP},
    {260, kText, {9, 149}, {88, 8}, "Telephone number"},
    {IDC_TELEPHONE, kEntryField, {128, 149}, {119, 8}, "", WS_TABSTOP},
    {262, kText, {9, 132}, {76, 8}, "Details"},
    {IDC_DETAILS, kMultiLineEdit, {104, 110}, {145, 32}, "", WS_TABSTOP},
    {256, kText, {9, 95}, {77, 8}, "Reject message"},
    {IDC_REJECT, kMultiLineEdit, {104, 73}, {145, 32}, "", WS_TABSTOP},
    {261, kText, {9, 58}, {82, 8}, "Bar message"},
    {IDC_BAR_MESSAGE, kMultiLineEdit, {104, 36}, {145, 32}, "", WS_TABSTOP},
    button(IDC_OK, 10, "~Continue", BS_DEFAULT | kFirstOfGroup),
    button(IDC_CANCEL, 80, "Stop Install"),
    help_button(150),
};

constexpr DialogTemplate kDialogs[] = {
    {IDD_COMMS,
     "Orvanel/2 Installation - Communications Configuration",
     {47, 15},
     {302, 120},
     kComms},
    {IDD_VIDEO, "Orvanel/2 Installation - Video Configuration", {47, 15}, {302, 120}, kVideo},
    {IDD_TARGET, "Orvanel/2 Installation - Target Directory", {56, 23}, {278, 103}, kTarget},
    {IDD_COPY_DISKETTES,
     "Orvanel/2 Installation - Copy Progress",
     {57, 29},
     {291, 90},
     kCopyDiskettes},
    {IDD_COPY_FILES, "Orvanel/2 Installation - Copy Progress", {57, 29}, {291, 90}, kCopyFiles},
    {IDD_ADD_TO_DESKTOP,
     "Orvanel/2 Installation - Add to Desktop",
     {42, 43},
     {308, 66},
     kAddToDesktop},
    {IDD_CONFIG_SYS, "Orvanel/2 Installation - CONFIG.SYS Update", {43, 32}, {308, 88}, kConfigSys},
    {IDD_AUTOSTART, "Orvanel/2 Installation - Automatic Startup", {43, 38}, {308, 79}, kAutostart},
    {IDD_PERSONAL,
     "Orvanel/2 Installation - Personal Configuration",
     {69, 7},
     {267, 208},
     kPersonal},
    {IDD_TABLET, "Orvanel/2 Installation - Device Configuration", {43, 24}, {260, 152}, kTablet},
    {IDD_SCANNER, "Orvanel/2 Installation - Scanner Configuration", {43, 32}, {290, 100}, kScanner},
    {IDD_COMPORT, "Orvanel/2 Installation - Comport Number", {72, 38}, {245, 80}, kComport},
    {IDD_OLD_VERSION,
     "Orvanel/2 Installation - Old Version Installed",
     {40, 37},
     {309, 79},
     kOldVersion},
};

}  // namespace

std::span<const DialogTemplate> dialog_table() { return kDialogs; }
