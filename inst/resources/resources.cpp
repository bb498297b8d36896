/*
 * Gathers the strings, dialogs, keys and pictures into one Resources object, which is built at the
 * first call of installer_resources() and shared by the later ones.
 */
#include "resources/resources.h"

#include "resources/ids.h"

namespace {

using namespace kit;

constexpr Accelerator kMainWindowKeys[] = {
    {VK_TAB, AF_VIRTUALKEY, IDM_NEXT_BUTTON},
    {VK_RIGHT, AF_VIRTUALKEY, IDM_NEXT_BUTTON},
    {VK_DOWN, AF_VIRTUALKEY, IDM_NEXT_BUTTON},
    {VK_BACKTAB, AF_VIRTUALKEY | AF_SHIFT, IDM_PREVIOUS_BUTTON},
    {VK_LEFT, AF_VIRTUALKEY, IDM_PREVIOUS_BUTTON},
    {VK_UP, AF_VIRTUALKEY, IDM_PREVIOUS_BUTTON},
    {VK_NEWLINE, AF_VIRTUALKEY, IDM_PRESS_BUTTON},
    {VK_ENTER, AF_VIRTUALKEY, IDM_PRESS_BUTTON},
    {VK_ESC, AF_VIRTUALKEY, IDM_CANCEL},
    {'I', AF_CHAR | AF_ALT, IDC_INSTALL},
    {'i', AF_CHAR | AF_ALT, IDC_INSTALL},
};
constexpr AcceleratorTable kAccelerators[] = {{IDR_ACCELERATORS, kMainWindowKeys}};

constexpr u8 kIcon[] = {
#include "icon.png.inc"
};
constexpr u8 kLogo[] = {
#include "logo.png.inc"
};
constexpr ImageResource kImages[] = {{IDR_ICON, kIcon}, {IDR_LOGO, kLogo}};

}  // namespace

const Resources& installer_resources() {
  static const Resources resources{string_table(), dialog_table(), kAccelerators, kImages};
  return resources;
}
