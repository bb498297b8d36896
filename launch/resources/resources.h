#pragma once

#include "pm/resources.h"

constexpr StringResource kTitle{1, "Orvanel/2 Installation"};
constexpr StringResource kCannotStart{2,
                                      "Unable to invoke KVXINST.EXE - Please contact your system "
                                      "administrator.  Ending the installation."};

constexpr u8 kIconFile[] = {
#include "icon.png.inc"
};
constexpr ImageResource kIcon{3, kIconFile};
